// Where a decode cut short by the memory budget or a failed allocation leaves the list: exactly a leading
// part of the whole decode's list, even where a message on one line is still open at the cut while the other
// line's later messages have closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/capture/alloc_sites.h"
#include "core/capture/pl_doc.h"
#include "core/sim/sim_scenario.h"

namespace {

class DecodeCut : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qv_cut_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    qv::gRefuseAllocation = nullptr;
    std::filesystem::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// -1 when `part` holds the messages `whole` begins with (same times, lines and first frames), else the
// first position where it does not.
int64_t PrefixMismatch(const CPLDoc& part, const CPLDoc& whole) {
  const int64_t kept = part.store.PacketCount();
  if (kept > whole.store.PacketCount()) return 0;
  for (int64_t i = 0; i < kept; ++i) {
    const CCCPacket& a = *part.store.PacketAt(i);
    const CCCPacket& b = *whole.store.PacketAt(i);
    if (a.time != b.time || a.ccLine != b.ccLine || a.firstFrameOffset != b.firstFrameOffset) return i;
  }
  return -1;
}

// What every cut leaves: a leading part of the list, counted as the notice and the statistics say.
void ExpectLeadingPart(const CPLDoc& doc, const CPLDoc& whole) {
  const int64_t kept = doc.store.PacketCount();
  EXPECT_EQ(PrefixMismatch(doc, whole), -1) << "of " << kept;
  EXPECT_LT(kept, whole.store.PacketCount());
  EXPECT_EQ(doc.openNotice.messages, static_cast<uint64_t>(kept));
  EXPECT_EQ(doc.store.Statistics().total, kept);
  for (int64_t i = 0; i < kept; ++i) ASSERT_EQ(doc.store.PacketAt(i)->index, i);
}

// Whether the cut fell where both lines were busy: a message decoded from frames before the stop had to be
// held back, as the whole decode lists it after one the stop left open.
bool HeldBack(const CPLDoc& doc, const CPLDoc& whole) {
  for (int64_t i = doc.store.PacketCount(); i < whole.store.PacketCount(); ++i)
    if (whole.store.PacketAt(i)->lastByteOffset < doc.openNotice.offset) return true;
  return false;
}

// Both lines carry traffic at once in the stress scenario; two blocks, so the split decode files twice.
std::string WriteStress(const std::string& path) {
  qv::sim::RecordLimits limits;
  limits.maxBytes = uint64_t{3} << 19;
  qv::sim::RecordResult result;
  std::string error;
  EXPECT_TRUE(qv::sim::WriteScenarioRecord(path, "stress", 2, limits, result, error)) << error;
  return path;
}

TEST_F(DecodeCut, AMemoryBudgetCutKeepsALeadingPartOfTheList) {
  const std::string path = WriteStress(Path("s.plc"));
  CPLDoc whole;
  ASSERT_TRUE(whole.OpenDocument(path));
  int heldBack = 0;
  for (int k = 1; k < 16; ++k) {
    qv::StoreLimits budget;
    budget.memoryBudget = whole.store.MemoryUsed() * k / 16;
    SCOPED_TRACE(budget.memoryBudget);
    // On one thread, and with each line parsed on a thread of its own: the same cut.
    CPLDoc one(budget), split(budget);
    one.pass.SetDecodeThreads(1);
    split.pass.SetDecodeThreads(3);
    ASSERT_TRUE(one.OpenDocument(path));
    ASSERT_TRUE(split.OpenDocument(path));
    ASSERT_EQ(one.openNotice.kind, qv::OpenNotice::Kind::MemoryBudget);
    ExpectLeadingPart(one, whole);
    EXPECT_EQ(split.openNotice.kind, one.openNotice.kind);
    EXPECT_EQ(split.openNotice.offset, one.openNotice.offset);
    EXPECT_EQ(split.openNotice.text, one.openNotice.text);
    EXPECT_EQ(split.store.PacketCount(), one.store.PacketCount());
    EXPECT_EQ(PrefixMismatch(split, whole), -1);
    heldBack += HeldBack(one, whole) ? 1 : 0;
  }
  // The fixture does what it is for: some cuts fall inside messages that overlap.
  EXPECT_GT(heldBack, 0);
}

TEST_F(DecodeCut, AnAllocationFailureKeepsALeadingPartOfTheList) {
  const std::string path = WriteStress(Path("s.plc"));
  CPLDoc whole;
  ASSERT_TRUE(whole.OpenDocument(path));
  static int countdown = 0;
  static qv::AllocSite failing = qv::AllocSite::kPacket;
  int heldBack = 0;
  const int all = static_cast<int>(whole.store.PacketCount());
  for (qv::AllocSite site : {qv::AllocSite::kPacket, qv::AllocSite::kPacketList, qv::AllocSite::kSymbols}) {
    for (int after : {all / 10, all / 3, all / 2, all * 4 / 5}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(site) << " after " << after);
      failing = site;
      countdown = after;
      qv::gRefuseAllocation = [](qv::AllocSite s) { return s == failing && countdown-- <= 0; };
      CPLDoc doc;
      const bool opened = doc.OpenDocument(path);
      qv::gRefuseAllocation = nullptr;
      ASSERT_TRUE(opened);
      ASSERT_EQ(doc.openNotice.kind, qv::OpenNotice::Kind::OutOfMemory);
      ExpectLeadingPart(doc, whole);
      heldBack += HeldBack(doc, whole) ? 1 : 0;
    }
  }
  EXPECT_GT(heldBack, 0);
}

}  // namespace
