#include "core/tools/export_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "core/capture/frame_format.h"
#include "core/capture/pl_doc.h"
#include "core/sim/sim_scenario.h"
#include "core/tools/export_model.h"
#include "export_fixture.h"

namespace {

using qv::test::ReadFile;

TEST(RecordExport, CutOffsets) {
  // Fixture offsets: a sample at time t sits in the frame at 64 + t/1000*64; a message starts there and ends
  // 127 bytes later.
  CCaptureStore store;
  qv::test::BuildSmallCapture(store);  // samples at 0/10000/20000/30000, messages at 0/14000/20000/24000
  struct Case {
    int64_t start, end;
    uint64_t from, to;
  } cases[] = {
      {0, 30000, 64 + 1 * 64, 64 + 31 * 64 + 63},
      {14000, 14000, 64 + 11 * 64, 64 + 15 * 64 + 127},  // the sample at 10000 starts it, the message ends it
      {15000, 21000, 64 + 11 * 64, 64 + 21 * 64 + 127},  // message at 14000 vs sample at 10000: the sample
      {24000, 29999, 64 + 21 * 64, 64 + 25 * 64 + 127},
  };
  for (const auto& c : cases) {
    qv::RecordCut cut = qv::FindRecordCut(store, c.start, c.end);
    EXPECT_EQ(cut.start, c.from) << c.start << ".." << c.end;
    EXPECT_EQ(cut.end, c.to) << c.start << ".." << c.end;
  }
}

TEST(RecordExport, CopiesInChunksAndStopsOnAbort) {
  std::string dir = qv::test::TempDir("cut");
  const std::string source = dir + "/src.plc";
  std::string bytes(3 * qv::kRecordCopyChunk, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  for (size_t f = 0; f < bytes.size(); f += 64) {  // sample frames only: nothing to widen the cut for
    bytes[f] = 0x01;
    bytes[f + 1] = 0x20;
  }
  qv::test::WriteFile(source, bytes);
  CCaptureStore store;
  qv::test::AddSample(store, 0, 5000, 0, 0, 0, 0, 0, 64);
  qv::test::AddSample(store, 1000, 5000, 0, 0, 0, 0, 0, bytes.size() - 128);

  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  qv::ExportSignals sig{abort, progress};
  std::string error;
  ASSERT_TRUE(qv::WriteRecordExport(store, source, dir + "/out.plc", 0, 1000, sig, error)) << error;
  EXPECT_EQ(ReadFile(dir + "/out.plc"), bytes.substr(64, bytes.size() - 128));
  EXPECT_EQ(progress.load(), 100);

  abort = true;  // seen after the first chunk: a shorter output, reported as a failure
  EXPECT_FALSE(qv::WriteRecordExport(store, source, dir + "/out.plc", 0, 1000, sig, error));
  EXPECT_EQ(error, "aborted");
  EXPECT_EQ(ReadFile(dir + "/out.plc"), bytes.substr(64, qv::kRecordCopyChunk));

  abort = false;
  EXPECT_FALSE(qv::WriteRecordExport(store, dir + "/gone.plc", dir + "/out2.plc", 0, 1000, sig, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_FALSE(qv::WriteRecordExport(store, source, source, 0, 1000, sig, error));
  EXPECT_EQ(ReadFile(source), bytes) << "the source survives an export onto itself";
  qv::test::WriteFile(dir + "/short.plc", bytes.substr(0, 4096));
  EXPECT_FALSE(qv::WriteRecordExport(store, dir + "/short.plc", dir + "/out3.plc", 0, 1000, sig, error))
      << "a source shorter than the cut is not a success";
}

struct Decoded {
  uint32_t type;
  int line;
  std::string bytes;
  bool crcOk;
  uint64_t time;
};

std::vector<Decoded> Messages(const CCaptureStore& store, int64_t from, int64_t to, uint64_t shift) {
  std::vector<Decoded> out;
  for (const auto& p : store.Packets()) {
    int64_t t = store.DisplayTime(p->time);
    if (t < from || t > to) continue;
    out.push_back(
        {p->type, p->ccLine,
         std::string(reinterpret_cast<const char*>(p->data.data()), static_cast<size_t>(p->byteCount)),
         p->crcOk, p->time + shift});
  }
  return out;
}

// Cuts of a synthetic capture, re-opened: every message of the range comes back with the same ordered set,
// bytes and CRC verdict. The traffic of the two lines fills frames at different rates, so each range also
// tests the cut's edges: the timing start of both lines and the end of the last runs.
// Moves every sample frame to another place among the frames near it (within its 1 MiB read block), as a
// probe that sends samples whenever its buffer allows does; the edge frames keep their order.
void ShuffleSampleFrames(const std::string& path, uint32_t seed) {
  std::string bytes = ReadFile(path);
  const size_t first = 64, frames = (bytes.size() - first) / 64, blockFrames = (1u << 20) / 64;
  std::mt19937 rng(seed);
  for (size_t i = 0; i < frames; ++i) {
    char* f = bytes.data() + first + i * 64;
    if (qv::KindOf(reinterpret_cast<const uint8_t*>(f)) != qv::FrameKind::kSample) continue;
    // Frame i goes to place j; the frames between move up or down by one.
    const size_t lo = std::max<size_t>(i, 400) - 400, hi = std::min(frames - 1, i + 400);
    size_t j = lo + rng() % (hi - lo + 1);
    if (j / blockFrames != i / blockFrames) continue;
    std::string frame(f, 64);
    const size_t from = std::min(i, j), to = std::max(i, j);
    char* base = bytes.data() + first;
    if (j < i)
      std::memmove(base + (from + 1) * 64, base + from * 64, (to - from) * 64);
    else
      std::memmove(base + from * 64, base + (from + 1) * 64, (to - from) * 64);
    std::memcpy(base + j * 64, frame.data(), 64);
  }
  qv::test::WriteFile(path, bytes);
}

void CheckCuts(const char* scenario, int64_t durationUs, std::vector<std::pair<int, int>> ranges,
               int randomRanges, bool shuffled = false) {
  SCOPED_TRACE(std::string(scenario) + (shuffled ? " shuffled" : ""));
  std::string dir = qv::test::TempDir(std::string("roundtrip_") + scenario + (shuffled ? "_shuffled" : ""));
  const std::string source = dir + "/source.plc";
  {
    qv::sim::CSimSession session(qv::sim::MakeScenario(scenario, 7));
    qv::sim::RecordLimits limits;
    limits.durationUs = durationUs;
    qv::sim::RecordResult result;
    std::string error;
    ASSERT_TRUE(qv::sim::WriteScenarioRecord(source, session, limits, result, error)) << error;
  }
  if (shuffled) {
    CPLDoc plain;
    ASSERT_TRUE(plain.OpenDocument(source));
    ShuffleSampleFrames(source, 5);
    CPLDoc again;
    ASSERT_TRUE(again.OpenDocument(source));
    ASSERT_EQ(again.store.PacketCount(), plain.store.PacketCount()) << "the shuffle keeps every message";
  }
  CPLDoc doc;
  ASSERT_TRUE(doc.OpenDocument(source));
  const int count = static_cast<int>(doc.store.PacketCount());
  ASSERT_GT(count, 20);
  std::mt19937 rng(11);
  for (int k = 0; k < randomRanges; ++k) {
    int a = static_cast<int>(rng() % static_cast<unsigned>(count));
    ranges.push_back({a, a + static_cast<int>(rng() % 40)});
  }
  const std::string sourceBytes = ReadFile(source);
  for (auto [fromIndex, toIndex] : ranges) {
    SCOPED_TRACE(testing::Message() << "messages " << fromIndex << ".." << toIndex);
    CExportModel m;
    m.Prepare(&doc);
    m.InitDialog(false);
    m.fromMode = CExportModel::kFromPacketNumber;
    m.toMode = CExportModel::kToPacketNumber;
    m.fromPacket = fromIndex;
    m.toPacket = toIndex;
    ASSERT_TRUE(m.ResolveRange());
    std::string error;
    std::atomic<bool> abort{false};
    std::atomic<int32_t> progress{0};
    qv::ExportSignals sig{abort, progress};
    const std::string cutPath = dir + "/cut.plc";
    ASSERT_TRUE(qv::WriteRecordExport(doc.store, source, cutPath, m.rangeStart, m.rangeEnd, sig, error))
        << error;

    qv::RecordCut span = qv::FindRecordCut(doc.store, m.rangeStart, m.rangeEnd);
    std::FILE* in = std::fopen(source.c_str(), "rb");
    ASSERT_TRUE(in != nullptr);
    ASSERT_TRUE(qv::WidenRecordCut(in, span));
    std::fclose(in);
    ASSERT_EQ(ReadFile(cutPath), sourceBytes.substr(span.start, span.end - span.start + 1));

    CPLDoc cut;
    ASSERT_TRUE(cut.OpenDocument(cutPath));
    // The cut's capture origin is its first sample frame; shift its times back onto the source's.
    uint64_t shift = 0, firstOffset = UINT64_MAX;
    for (const CVbusInfo& s : doc.store.Samples()) {
      if (s.frameOffset >= span.start && s.frameOffset < firstOffset) {
        firstOffset = s.frameOffset;
        shift = s.time;
      }
    }
    // A reader derives a line's tick count from the µs time stamp of the frame where its timing starts, so
    // times in the cut may read a microsecond or two off those of the whole file.
    auto want = Messages(doc.store, m.rangeStart, m.rangeEnd, 0);
    auto got = Messages(cut.store, m.rangeStart - static_cast<int64_t>(shift) - 2,
                        m.rangeEnd - static_cast<int64_t>(shift) + 2, shift);
    ASSERT_EQ(got.size(), want.size());
    // Every sample of the range is in the cut too, wherever its frame sat.
    std::set<uint64_t> cutSamples;
    for (const CVbusInfo& x : cut.store.Samples()) cutSamples.insert(x.time + shift);
    for (const CVbusInfo& x : doc.store.Samples()) {
      const int64_t t = doc.store.DisplayTime(x.time);
      if (t >= m.rangeStart && t <= m.rangeEnd) {
        EXPECT_EQ(cutSamples.count(x.time), 1u) << "sample at " << t;
      }
    }
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(got[i].time), static_cast<double>(want[i].time), 2.0) << i;
      EXPECT_EQ(got[i].line, want[i].line) << i;
      EXPECT_EQ(got[i].type, want[i].type) << i;
      EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
      EXPECT_EQ(got[i].crcOk, want[i].crcOk) << i;
    }
  }
}

TEST(RecordExport, CutFileReopensToTheMessagesOfItsRange) {
  CheckCuts("stress", 400000, {{50, 120}, {0, 10}, {150, 151}}, 30);
  CheckCuts("long", 30000000, {{0, 5}}, 10);  // idle lines: frames of a line are far apart
  CheckCuts("stress", 400000, {{50, 120}, {0, 10}, {150, 151}}, 30, true);
}

}  // namespace
