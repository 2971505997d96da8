// A decode on worker threads gives exactly the one-thread decode: the same packets in the same order with
// every decode field, the same samples, statistics and stops, on every simulated scenario and on hostile
// files (where the trials' budget and late packets come in).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/sim/hostile_records.h"
#include "core/sim/sim_scenario.h"

namespace {

// Each test gets its own temporary folder, named from the process id and the test name, so
// parallel runs and separate tests never share record files; TearDown removes the folder and
// everything in it.
class DecodeThreads : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qv_threads_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// Turns a packet pointer into its position in this store: -1 for null and -2 for a pointer the
// store does not hold. Comparing positions lets two documents' cross-packet links be checked,
// since each one points into its own store. The scan is linear, so using it once per packet costs
// quadratic time.
int64_t IndexOf(const CCaptureStore& store, const CCCPacket* p) {
  if (p == nullptr) return -1;
  for (int64_t i = 0; i < store.PacketCount(); ++i)
    if (store.PacketAt(i) == p) return i;
  return -2;
}

// Every field a decode sets, packet by packet, with the arrays' contents.
void ExpectSameDecode(const CPLDoc& a, const CPLDoc& b) {
  // These are fatal checks, so the per-index loops below never read past the shorter store.
  ASSERT_EQ(a.store.PacketCount(), b.store.PacketCount());
  ASSERT_EQ(a.store.SampleCount(), b.store.SampleCount());
  EXPECT_EQ(a.openNotice.kind, b.openNotice.kind);
  EXPECT_EQ(a.openNotice.offset, b.openNotice.offset);
  EXPECT_EQ(a.pass.Position(), b.pass.Position());
  EXPECT_EQ(a.pass.Decoder().search.used, b.pass.Decoder().search.used);
  EXPECT_EQ(a.pass.Decoder().search.allowed, b.pass.Decoder().search.allowed);
  // The statistics are compared byte for byte as one whole object, not field by field.
  EXPECT_EQ(0, std::memcmp(&a.store.Statistics(), &b.store.Statistics(), sizeof(PacketStatistics)));
  for (int64_t i = 0; i < a.store.PacketCount(); ++i) {
    SCOPED_TRACE(i);
    const CCCPacket& p = *a.store.PacketAt(i);
    const CCCPacket& q = *b.store.PacketAt(i);
    // std::tie builds tuples of references, so one ASSERT_EQ compares every listed field and
    // prints both tuples on a mismatch; the fields are split into two groups.
    ASSERT_EQ(std::tie(p.index, p.firstFrameOffset, p.lastByteOffset, p.absTime, p.time, p.idleTime, p.ccLine,
                       p.tickDivider, p.edgeCount, p.type, p.orderedSet, p.data, p.byteCount, p.crcOk,
                       p.hasCrc, p.receivedCrc, p.eopFound, p.preambleFound),
              std::tie(q.index, q.firstFrameOffset, q.lastByteOffset, q.absTime, q.time, q.idleTime, q.ccLine,
                       q.tickDivider, q.edgeCount, q.type, q.orderedSet, q.data, q.byteCount, q.crcOk,
                       q.hasCrc, q.receivedCrc, q.eopFound, q.preambleFound));
    ASSERT_EQ(std::tie(p.preambleStart, p.preambleLength, p.sopStart, p.eopBit, p.senderPort, p.durationTicks,
                       p.bitCount, p.firstOneEdge, p.halfCount, p.fullCount, p.ambiguousCount, p.shortCount,
                       p.longCount, p.repairedCount, p.symbolCount, p.hasVbus, p.vbusMv, p.vbusMa, p.cc1Mv,
                       p.cc2Mv, p.cc1Ma, p.cc2Ma, p.marked, p.recovered),
              std::tie(q.preambleStart, q.preambleLength, q.sopStart, q.eopBit, q.senderPort, q.durationTicks,
                       q.bitCount, q.firstOneEdge, q.halfCount, q.fullCount, q.ambiguousCount, q.shortCount,
                       q.longCount, q.repairedCount, q.symbolCount, q.hasVbus, q.vbusMv, q.vbusMa, q.cc1Mv,
                       q.cc2Mv, q.cc1Ma, q.cc2Ma, q.marked, q.recovered));
    // The unit interval is compared by its raw bytes.
    ASSERT_EQ(std::memcmp(&p.unitInterval, &q.unitInterval, sizeof p.unitInterval), 0);
    // Edges are checked only for presence, not for contents.
    ASSERT_EQ(p.edges == nullptr, q.edges == nullptr);
    ASSERT_EQ(p.bits == nullptr, q.bits == nullptr);
    // Bits are compared one at a time through Bit(k), for bitCount entries, and only when the
    // array exists.
    for (int k = 0; p.bits && k < p.bitCount; ++k) ASSERT_EQ(p.Bit(k), q.Bit(k)) << k;
    ASSERT_EQ(p.symbols == nullptr, q.symbols == nullptr);
    if (p.symbols) {
      ASSERT_EQ(0, std::memcmp(p.symbols.get(), q.symbols.get(), static_cast<size_t>(p.symbolCount)));
    }
    ASSERT_EQ(std::tie(p.chunkTotal, p.chunkOffset, p.chunkLength, p.ownsChunkBuffer),
              std::tie(q.chunkTotal, q.chunkOffset, q.chunkLength, q.ownsChunkBuffer));
    ASSERT_EQ(p.chunkBuffer == nullptr, q.chunkBuffer == nullptr);
    if (p.chunkBuffer) {
      // Only the packet's window of the chunk buffer is compared, starting at chunkOffset and
      // running chunkLength bytes. A negative length is clamped to 0, so memcmp then compares
      // nothing.
      ASSERT_EQ(0, std::memcmp(p.chunkBuffer + p.chunkOffset, q.chunkBuffer + q.chunkOffset,
                               static_cast<size_t>(std::max(p.chunkLength, 0))));
    }
    // The link is compared by index in each store, because the two pointers belong to different
    // documents.
    ASSERT_EQ(IndexOf(a.store, p.sourceCapsRef), IndexOf(b.store, q.sourceCapsRef));
  }
  for (int64_t i = 0; i < a.store.SampleCount(); ++i)
    ASSERT_EQ(0, std::memcmp(&a.store.Samples()[static_cast<size_t>(i)],
                             &b.store.Samples()[static_cast<size_t>(i)], sizeof(CVbusInfo)))
        << i;
}

// The thread count and options must be set before OpenDocument, because the open itself decodes. A
// failed ASSERT here only returns from this helper, and the calling test goes on.
void OpenWith(CPLDoc& doc, const std::string& path, int threads, bool tolerant = false) {
  doc.pass.SetDecodeThreads(threads);
  doc.pass.SetOptions(qv::DecodeOptions{tolerant});
  ASSERT_TRUE(doc.OpenDocument(path));
}

TEST_F(DecodeThreads, EveryScenarioDecodesAsOnOneThread) {
  for (const std::string& scenario : qv::sim::ScenarioNames()) {
    SCOPED_TRACE(scenario);
    qv::sim::RecordLimits limits;
    // 3 << 20 is 3145728 bytes, plus 7 × 64 = 448, giving 3146176 bytes.
    limits.maxBytes = (uint64_t{3} << 20) + 7 * 64;  // several blocks, the last one ragged
    qv::sim::RecordResult result;
    std::string error;
    const std::string path = Path(scenario + ".plc");
    ASSERT_TRUE(qv::sim::WriteScenarioRecord(path, scenario, 3, limits, result, error)) << error;
    CPLDoc one;
    // The one-thread reference is decoded once per scenario and reused for both thread counts.
    OpenWith(one, path, 1);
    for (int threads : {2, 5}) {
      SCOPED_TRACE(threads);
      CPLDoc many;
      OpenWith(many, path, threads);
      ExpectSameDecode(one, many);
    }
    // Each scenario's file is deleted once checked, so only one record file exists at a time.
    std::filesystem::remove(path);
  }
}

// Each hostile shape is decoded both strict and tolerant, on one thread and on four, and the two
// decodes must match.
TEST_F(DecodeThreads, HostileFilesDecodeAsOnOneThread) {
  using Shape = qv::sim::HostileShape;
  for (Shape shape :
       {Shape::kFarApartBases, Shape::kFlippedStampBit, Shape::kDenseShortRuns, Shape::kAmbiguousRuns}) {
    SCOPED_TRACE(static_cast<int>(shape));
    // Every shape overwrites the same file name.
    const std::string path = Path("hostile.plc");
    ASSERT_TRUE(qv::sim::WriteHostileRecord(path, shape, 12000));
    // The tolerant reading follows the trial of doubtful cells where that runs on the calling thread.
    for (bool tolerant : {false, true}) {
      SCOPED_TRACE(tolerant);
      CPLDoc one, many;
      OpenWith(one, path, 1, tolerant);
      OpenWith(many, path, 4, tolerant);
      ExpectSameDecode(one, many);
    }
  }
}

// A streaming reader sees the same bound after every block, and one that declines part-way finds the same
// list; the pass, whose line parsers ran ahead, decodes nothing more until it is reset.
TEST_F(DecodeThreads, AStreamingReaderSeesWhatItSeesOnOneThread) {
  qv::sim::RecordLimits limits;
  limits.maxBytes = (uint64_t{6} << 20) + 5 * 64;
  qv::sim::RecordResult result;
  std::string error;
  const std::string path = Path("s.plc");
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(path, "stress", 5, limits, result, error)) << error;
  // With declineAt 0 the hook always accepts. With 3 it accepts the first two calls and declines
  // the third, because seen.size() is already 3 when the check runs.
  for (size_t declineAt : {size_t{0}, size_t{3}}) {
    SCOPED_TRACE(declineAt);
    std::vector<uint64_t> bounds[2];
    CPLDoc one, many;
    CPLDoc* docs[2] = {&one, &many};
    for (int k = 0; k < 2; ++k) {
      std::vector<uint64_t>& seen = bounds[k];
      // The hook records each bound it is handed; its return value tells the pass whether to go
      // on.
      docs[k]->pass.SetFiledHook([&seen, declineAt](uint64_t finalBefore) {
        seen.push_back(finalBefore);
        return declineAt == 0 || seen.size() < declineAt;
      });
      OpenWith(*docs[k], path, k == 0 ? 1 : 2);
    }
    EXPECT_EQ(bounds[0], bounds[1]);
    // At least three hook calls must have happened, so with declineAt 3 the decline was really
    // reached.
    EXPECT_GT(bounds[0].size(), 2u);
    ExpectSameDecode(one, many);
    // After a decline, DecodeToEnd must not add packets to the store.
    if (declineAt != 0) {
      const int64_t filed = many.store.PacketCount();
      many.DecodeToEnd();
      EXPECT_EQ(many.store.PacketCount(), filed);
    }
  }
}

TEST_F(DecodeThreads, AMemoryBudgetStopsAtTheSameFrame) {
  qv::sim::RecordLimits limits;
  limits.maxBytes = uint64_t{3} << 20;
  qv::sim::RecordResult result;
  std::string error;
  const std::string path = Path("s.plc");
  ASSERT_TRUE(qv::sim::WriteScenarioRecord(path, "stress", 4, limits, result, error)) << error;
  CPLDoc whole;
  OpenWith(whole, path, 1);
  for (uint64_t part : {7u, 3u, 2u}) {
    SCOPED_TRACE(part);
    qv::StoreLimits budget;
    // The budgets are 1/7, 1/3 and 1/2 of what the unbudgeted decode used, each one smaller than
    // the full decode needs.
    budget.memoryBudget = whole.store.MemoryUsed() / part;
    CPLDoc one(budget), many(budget);
    OpenWith(one, path, 1);
    OpenWith(many, path, 3);
    // Confirms the budget really stopped the one-thread decode; otherwise the comparison would not
    // test a stop at all.
    ASSERT_EQ(one.openNotice.kind, qv::OpenNotice::Kind::MemoryBudget);
    ExpectSameDecode(one, many);
  }
}

}  // namespace
