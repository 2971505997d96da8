// Well-formed but hostile record files, made here: each must decode within a bound of work and of the
// store's memory, and none may abort. A memory budget or a failed allocation stops the decode cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/capture/alloc_sites.h"
#include "core/capture/pl_doc.h"
#include "core/sim/sim_scenario.h"
#include "tests/core/capture/test_frames.h"

namespace {

using qvtest::Frame;
using Kind = qv::OpenNotice::Kind;

// Edge traffic as the probe frames it: each line's counter advances by the given ticks, one edge per byte
// (divider 20: 2.4 ticks a microsecond, a run ends after 24 ticks without an edge).
class CHostileWriter {
 public:
  CHostileWriter() { frames.push_back(qvtest::SampleFrame({{0, 5000, 100}})); }  // the capture origin

  // One edge frame of `line` from the next 56 advances of `pattern` (repeated).
  void EdgeFrame(int line, const std::vector<uint8_t>& pattern, uint32_t timeOffset = 0) {
    Line& l = lines[line];
    std::vector<uint8_t> bytes(qv::kEdgeBytesPerFrame);
    const uint32_t timeUs = static_cast<uint32_t>(l.ticks * 20 / 48) + timeOffset;
    for (uint8_t& b : bytes) {
      const uint8_t adv = pattern[l.next++ % pattern.size()];
      l.counter = static_cast<uint8_t>(l.counter + adv);
      l.ticks += adv;
      b = l.counter;
    }
    frames.push_back(qvtest::EdgeFrame(line, (edgeFrames >> 3) & 0xFF, edgeFrames & 7, timeUs, bytes));
    ++edgeFrames;
  }
  void Samples(int count) {
    for (int i = 0; i < count; ++i) {
      const uint32_t t = static_cast<uint32_t>(++sampleUs * 10);
      frames.push_back(qvtest::SampleFrame({{t, 5000, 100}, {t + 3, 5001, 101}, {t + 6, 5002, 102}}));
    }
  }

  std::vector<Frame> frames;

 private:
  struct Line {
    uint8_t counter = 0;
    uint64_t ticks = 0;
    size_t next = 0;
  };
  Line lines[2];
  int edgeFrames = 0;
  uint64_t sampleUs = 0;
};

// Runs of five edges (four cells) with a gap after each: about eleven messages a frame.
const std::vector<uint8_t> kDenseShortRuns{30, 8, 8, 8, 8};
// A run of 5,000 cells of 6 ticks, each between a half and a full cell.
std::vector<uint8_t> AmbiguousRun() {
  std::vector<uint8_t> run(5001, 6);
  run[0] = 40;
  return run;
}

enum class Shape { kFarApartBases, kFlippedStampBit, kDenseShortRuns, kAmbiguousRuns, kManySamples };

// A simulated capture of busy lines (a message every 2 ms on each) as frames.
std::vector<Frame> StressFrames(const std::string& path, int64_t durationUs) {
  qv::sim::GeneratorConfig base;
  base.seed = 5;
  qv::sim::CSimSession session(qv::sim::MakeScenario("stress", 5), base);
  qv::sim::RecordLimits limits;
  limits.durationUs = durationUs;
  qv::sim::RecordResult result;
  std::string error;
  std::vector<Frame> frames;
  if (!qv::sim::WriteScenarioRecord(path, session, limits, result, error)) return frames;
  FILE* f = std::fopen(path.c_str(), "rb");
  for (Frame fr; std::fread(fr.data(), 1, fr.size(), f) == fr.size();) frames.push_back(fr);
  std::fclose(f);
  return frames;
}

// `frames`: edge frames, or sample frames for kManySamples. Edge frames go to the lines in turns of eight
// (a line starts timing at sub-index 0).
std::vector<Frame> HostileFrames(Shape shape, int frames, const std::string& scratch) {
  if (shape == Shape::kFlippedStampBit) {
    // One CC1 stamp of a busy capture with bit 31 flipped: CC1's clock moves 2^32 µs ahead there, so every
    // later CC2 message goes before all of CC1's.
    std::vector<Frame> all = StressFrames(scratch, frames * int64_t{1000});
    int seen = 0;
    for (Frame& f : all) {
      if (qv::KindOf(f.data()) != qv::FrameKind::kEdge || (f[1] & 0x40) || (f[0] & 0x0F) == 0) continue;
      if (++seen == 50) qv::WriteU32(f.data() + 2, qv::ReadU32(f.data() + 2) ^ 0x80000000u);
    }
    return all;
  }
  CHostileWriter w;
  const std::vector<uint8_t> ambiguous = AmbiguousRun();
  for (int i = 0; i < frames; ++i) {
    const int line = (i >> 3) & 1;
    switch (shape) {
      case Shape::kFarApartBases:  // CC2's clock 2^31 µs ahead: every CC1 message goes before all of CC2's
        w.EdgeFrame(line, kDenseShortRuns, line == 1 ? 0x80000000u : 0);
        break;
      case Shape::kDenseShortRuns: w.EdgeFrame(0, kDenseShortRuns); break;
      case Shape::kAmbiguousRuns: w.EdgeFrame(line, ambiguous); break;
      case Shape::kManySamples: w.Samples(1); break;
      case Shape::kFlippedStampBit: break;
    }
  }
  return w.frames;
}

class Hostile : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qv_hostile_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    qv::gRefuseAllocation = nullptr;
    std::filesystem::remove_all(dir);
  }
  std::string Write(const char* name, const std::vector<Frame>& frames) const {
    const std::string path = (dir / name).string();
    qvtest::WriteFile(path, frames);
    return path;
  }
};

TEST_F(Hostile, EachFileDecodesWithinBoundsOfWorkAndMemory) {
  const struct {
    const char* name;
    Shape shape;
    int frames;
    uint64_t minMessages;
    bool reordered;  // most messages arrive out of order
  } cases[] = {
      {"far-apart line bases", Shape::kFarApartBases, 4000, 20000, true},
      {"a flipped stamp bit on a busy line", Shape::kFlippedStampBit, 4000, 3000, true},
      {"dense short runs", Shape::kDenseShortRuns, 4000, 40000, false},
      {"ambiguous runs", Shape::kAmbiguousRuns, 1800, 9, false},
      {"many samples", Shape::kManySamples, 20000, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Frame> frames = HostileFrames(c.shape, c.frames, (dir / "scratch.plc").string());
    const uint64_t fileBytes = frames.size() * qv::kFrameSize;
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument(Write("hostile.plc", frames)));
    EXPECT_FALSE(doc.openNotice.Stopped()) << doc.openNotice.text;
    const uint64_t messages = static_cast<uint64_t>(doc.store.PacketCount());
    EXPECT_GE(messages, c.minMessages);
    // Filing: each message placed once, and moved or renumbered a bounded number of times.
    EXPECT_LE(doc.store.FilingSteps(), 3 * messages + 1);
    if (c.reordered) {
      EXPECT_GT(doc.store.FilingSteps(), messages + messages / 4);
    }
    // The trials of doubtful cells: no more than the file's allowance.
    const qv::SearchBudget& search = doc.pass.Decoder().search;
    EXPECT_LE(search.used, search.allowed + 2 * static_cast<uint64_t>(qv::kMaxEdgeCells));
    // Memory: what the store holds stays within a small multiple of the file.
    EXPECT_LE(doc.store.MemoryUsed(), 120 * fileBytes + (1 << 16));
    // In time order, numbered by position.
    for (int64_t i = 1; i < doc.store.PacketCount(); ++i) {
      ASSERT_LE(doc.store.PacketAt(i - 1)->time, doc.store.PacketAt(i)->time) << i;
      ASSERT_EQ(doc.store.PacketAt(i)->index, i);
    }
  }
}

TEST_F(Hostile, TheMemoryBudgetStopsTheDecodeWithCountAndOffset) {
  const std::string path = Write("dense.plc", HostileFrames(Shape::kDenseShortRuns, 3000, {}));
  CPLDoc whole;
  ASSERT_TRUE(whole.OpenDocument(path));
  ASSERT_EQ(whole.openNotice.kind, Kind::None);
  const uint64_t all = static_cast<uint64_t>(whole.store.PacketCount());

  qv::StoreLimits limits;
  limits.memoryBudget = whole.store.MemoryUsed() / 3;
  CPLDoc doc(limits);
  ASSERT_TRUE(doc.OpenDocument(path));
  EXPECT_EQ(doc.openNotice.kind, Kind::MemoryBudget);
  EXPECT_TRUE(doc.openNotice.Stopped());
  const uint64_t kept = static_cast<uint64_t>(doc.store.PacketCount());
  EXPECT_EQ(doc.openNotice.messages, kept);
  EXPECT_GT(kept, all / 4);
  EXPECT_LT(kept, all / 2);
  // Stopped at a frame, past every message kept and before the next one of the whole file.
  EXPECT_EQ(doc.openNotice.offset % qv::kFrameSize, 0u);
  EXPECT_GT(doc.openNotice.offset, doc.store.PacketAt(static_cast<int64_t>(kept) - 1)->lastByteOffset);
  EXPECT_LE(doc.openNotice.offset, whole.store.PacketAt(static_cast<int64_t>(kept))->lastByteOffset + 1);
  // Within the budget by at most one frame's messages; and every message kept is the whole file's.
  EXPECT_LE(doc.store.MemoryUsed(), limits.memoryBudget + 16 * CCaptureStore::PacketBytes(*doc.store.PacketAt(0)));
  for (uint64_t i = 0; i < kept; ++i) {
    const CCCPacket& a = *doc.store.PacketAt(static_cast<int64_t>(i));
    const CCCPacket& b = *whole.store.PacketAt(static_cast<int64_t>(i));
    ASSERT_EQ(a.time, b.time);
    ASSERT_EQ(a.firstFrameOffset, b.firstFrameOffset);
  }
  EXPECT_NE(doc.openNotice.text.find(std::to_string(kept) + " messages"), std::string::npos) << doc.openNotice.text;
  EXPECT_NE(doc.openNotice.text.find(std::to_string(doc.openNotice.offset)), std::string::npos);

  // A budget the file stays under: everything, no notice; the next open starts afresh.
  limits.memoryBudget = whole.store.MemoryUsed() * 2;
  doc.store.RefreshLimits(limits);
  ASSERT_TRUE(doc.OpenDocument(path));
  EXPECT_EQ(doc.openNotice.kind, Kind::None);
  EXPECT_EQ(static_cast<uint64_t>(doc.store.PacketCount()), all);
}

TEST_F(Hostile, AnAllocationFailureAtEachSiteStopsTheDecodeCleanly) {
  // A real capture (simulated): samples and messages on both lines, chunked extended messages included.
  qv::sim::GeneratorConfig base;
  base.seed = 3;
  qv::sim::CSimSession session(qv::sim::MakeScenario("live", 3), base);
  qv::sim::RecordLimits recordLimits;
  qv::sim::RecordResult result;
  std::string error;
  const std::string path = (dir / "live.plc").string();
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(path, session, recordLimits, result, error)) << error;
  CPLDoc whole;
  ASSERT_TRUE(whole.OpenDocument(path));
  const int64_t all = whole.store.PacketCount();
  ASSERT_GT(all, 40);

  static int countdown = 0;
  static qv::AllocSite failing = qv::AllocSite::kSample;
  const struct {
    const char* name;
    qv::AllocSite site;
    int after;  // allocations at the site that succeed first
  } cases[] = {
      {"samples", qv::AllocSite::kSample, 500},
      {"edge arrays", qv::AllocSite::kEdgeArray, 1},
      {"messages", qv::AllocSite::kPacket, 20},
      {"bits", qv::AllocSite::kBits, 20},
      {"symbols", qv::AllocSite::kSymbols, 20},
      {"the message list", qv::AllocSite::kPacketList, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    failing = c.site;
    countdown = c.after;
    qv::gRefuseAllocation = [](qv::AllocSite site) { return site == failing && countdown-- <= 0; };
    CPLDoc doc;
    const bool opened = doc.OpenDocument(path);
    qv::gRefuseAllocation = nullptr;
    ASSERT_TRUE(opened);
    EXPECT_EQ(doc.openNotice.kind, Kind::OutOfMemory) << doc.openNotice.text;
    EXPECT_NE(doc.openNotice.text.find("Out of memory"), std::string::npos) << doc.openNotice.text;
    const int64_t kept = doc.store.PacketCount();
    EXPECT_EQ(doc.openNotice.messages, static_cast<uint64_t>(kept));
    EXPECT_LT(kept, all);
    EXPECT_LT(doc.openNotice.offset, std::filesystem::file_size(path));
    // What was decoded stays, as the whole decode has it; statistics count exactly the messages kept.
    for (int64_t i = 0; i < kept; ++i) {
      const CCCPacket& a = *doc.store.PacketAt(i);
      const CCCPacket& b = *whole.store.PacketAt(i);
      ASSERT_EQ(a.time, b.time) << i;
      ASSERT_EQ(a.ccLine, b.ccLine) << i;
      ASSERT_EQ(a.index, i);
    }
    EXPECT_EQ(doc.store.Statistics().total, kept);
    // The record that lost its bits or symbols shows the fixed text.
    const char* fixedText = c.site == qv::AllocSite::kBits ? "No Momory" : c.site == qv::AllocSite::kSymbols ? "No Memory" : nullptr;
    if (fixedText) {
      EXPECT_STREQ(doc.pass.OutOfMemory(), fixedText);
    }
  }
}

}  // namespace
