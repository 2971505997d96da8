// Well-formed but hostile record files, made here: each must decode within a bound of work and of the
// store's memory, and none may abort. A memory budget or a failed allocation stops the decode cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/capture/alloc_sites.h"
#include "core/capture/frame_format.h"
#include "core/capture/pl_doc.h"
#include "core/sim/hostile_records.h"
#include "core/sim/sim_scenario.h"

namespace {

using qv::sim::HostileShape;
using Shape = qv::sim::HostileShape;
using Kind = qv::OpenNotice::Kind;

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
  std::string Write(const char* name, Shape shape, int frames) const {
    const std::string path = (dir / name).string();
    EXPECT_TRUE(qv::sim::WriteHostileRecord(path, shape, frames));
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
      {"a flipped stamp bit on a busy line", Shape::kFlippedStampBit, 16000, 1500, true},
      {"dense short runs", Shape::kDenseShortRuns, 4000, 40000, false},
      {"ambiguous runs", Shape::kAmbiguousRuns, 1800, 9, false},
      {"many samples", Shape::kManySamples, 20000, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("hostile.plc", c.shape, c.frames);
    const uint64_t fileBytes = std::filesystem::file_size(path);
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument(path));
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
  const std::string path = Write("dense.plc", Shape::kDenseShortRuns, 3000);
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
  EXPECT_LE(doc.store.MemoryUsed(),
            limits.memoryBudget + 16 * CCaptureStore::PacketBytes(*doc.store.PacketAt(0)));
  for (uint64_t i = 0; i < kept; ++i) {
    const CCCPacket& a = *doc.store.PacketAt(static_cast<int64_t>(i));
    const CCCPacket& b = *whole.store.PacketAt(static_cast<int64_t>(i));
    ASSERT_EQ(a.time, b.time);
    ASSERT_EQ(a.firstFrameOffset, b.firstFrameOffset);
  }
  EXPECT_NE(doc.openNotice.text.find(std::to_string(kept) + " messages"), std::string::npos)
      << doc.openNotice.text;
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
  qv::sim::RecordResult result;
  std::string error;
  const std::string path = (dir / "live.plc").string();
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(path, "live", 3, {}, result, error)) << error;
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
      {"samples", qv::AllocSite::kSample, 500}, {"edge arrays", qv::AllocSite::kEdgeArray, 1},
      {"messages", qv::AllocSite::kPacket, 20}, {"bits", qv::AllocSite::kBits, 20},
      {"symbols", qv::AllocSite::kSymbols, 20}, {"the message list", qv::AllocSite::kPacketList, 20},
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
    const char* fixedText = c.site == qv::AllocSite::kBits      ? "No Momory"
                            : c.site == qv::AllocSite::kSymbols ? "No Memory"
                                                                : nullptr;
    if (fixedText) {
      EXPECT_STREQ(doc.pass.OutOfMemory(), fixedText);
    }
  }
}

}  // namespace
