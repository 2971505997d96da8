// The one-pass decode of clean runs must give every decode field exactly what the step-by-step chain
// (classify, repair or search, extract) gives; runs it does not take must be left to that chain untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"
#include "core/sim/pd_encoder.h"
#include "core/sim/sim_random.h"

namespace {

using qv::sim::CSimRandom;

std::unique_ptr<CCCPacket> RunOf(const std::vector<uint8_t>& ticks, int divider) {
  auto p = std::make_unique<CCCPacket>();
  p->tickDivider = divider;
  p->edgeCount = static_cast<int>(ticks.size());
  p->edges.reset(new EdgeCell[qv::kMaxEdgeCells]);
  for (size_t i = 0; i < ticks.size(); ++i) p->edges[i] = NewCell(ticks[i]);
  return p;
}

// The step-by-step chain, as the decoder ran it for every run before clean runs took a shortcut.
void StepByStep(CCCPacket& p) {
  qv::ResetDecodeFields(p);
  int repaired = 0;
  if (p.edgeCount > 0 && qv::Classify(p)) {
    if (p.shortCount <= 10 && p.longCount <= 10) {
      if (qv::Repair(p) == 0)
        qv::ExtractBits(p);
      else if (!qv::Search(p, qv::kClsAsHalf))
        qv::Search(p, qv::kClsAsFull);
    }
    for (int i = 0; i < p.edgeCount; ++i) {
      const int c = p.edges[i].Class();
      if (c == qv::kClsAsHalf || c == qv::kClsAsFull) ++repaired;
    }
  }
  p.repairedCount = repaired;
}

void ExpectSameDecode(const CCCPacket& a, const CCCPacket& b, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.durationTicks, b.durationTicks);
  EXPECT_EQ(a.shortCount, b.shortCount);
  EXPECT_EQ(a.halfCount, b.halfCount);
  EXPECT_EQ(a.ambiguousCount, b.ambiguousCount);
  EXPECT_EQ(a.fullCount, b.fullCount);
  EXPECT_EQ(a.longCount, b.longCount);
  EXPECT_EQ(a.repairedCount, b.repairedCount);
  ASSERT_EQ(a.bitCount, b.bitCount);
  for (int i = 0; i < a.bitCount; ++i) ASSERT_EQ(a.Bit(i), b.Bit(i)) << "bit " << i;
  EXPECT_EQ(a.firstOneEdge, b.firstOneEdge);
  EXPECT_EQ(a.preambleFound, b.preambleFound);
  EXPECT_EQ(a.preambleStart, b.preambleStart);
  EXPECT_EQ(a.preambleLength, b.preambleLength);
  EXPECT_EQ(a.sopStart, b.sopStart);
  EXPECT_EQ(a.eopBit, b.eopBit);
  EXPECT_EQ(a.eopFound, b.eopFound);
  EXPECT_EQ(std::memcmp(&a.unitInterval, &b.unitInterval, sizeof(float)), 0)
      << a.unitInterval << " " << b.unitInterval;
  ASSERT_EQ(a.symbolCount, b.symbolCount);
  if (a.symbolCount > 0) {
    EXPECT_EQ(std::memcmp(a.symbols.get(), b.symbols.get(), static_cast<size_t>(a.symbolCount)), 0);
  }
  EXPECT_EQ(a.orderedSet, b.orderedSet);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.byteCount, b.byteCount);
  EXPECT_EQ(a.data, b.data);
  EXPECT_EQ(a.hasCrc, b.hasCrc);
  EXPECT_EQ(a.receivedCrc, b.receivedCrc);
  EXPECT_EQ(a.crcOk, b.crcOk);
}

// Real message line bits made into cells, then roughened: jitter, glitches, and cells forced to a random
// width (which makes short, between and long cells, and single halves).
std::vector<uint8_t> RoughRun(CSimRandom& rng, int divider) {
  std::vector<uint8_t> bytes(static_cast<size_t>(2 + 4 * rng.Range(0, 7)));
  for (auto& b : bytes) b = static_cast<uint8_t>(rng.Next());
  qv::sim::MessageOptions opt;
  opt.preambleBits = rng.Range(0, 3) == 0 ? static_cast<int>(rng.Range(0, 70)) : 64;
  if (rng.Range(0, 4) == 0) opt.truncateBits = static_cast<int>(rng.Range(0, 400));
  const auto os = static_cast<qv::sim::OrderedSet>(rng.Range(1, 7));
  const auto bits = qv::sim::BuildLineBits(os, bytes, opt);
  const double ui = rng.Uniform(2.9, 3.8);
  const int glitch =
      rng.Range(0, 5) == 0 ? static_cast<int>(rng.Range(0, static_cast<int64_t>(bits.size()))) : -1;
  const auto edges = qv::sim::BmcEdgeOffsets(bits, divider, ui, rng.Uniform(0.0, 0.4), glitch, 1, rng);
  std::vector<uint8_t> ticks;
  for (size_t i = 1; i < edges.size(); ++i) ticks.push_back(static_cast<uint8_t>(edges[i] - edges[i - 1]));
  const int forced = rng.Range(0, 2) == 0 ? static_cast<int>(rng.Range(1, 4)) : 0;
  for (int k = 0; k < forced && !ticks.empty(); ++k)
    ticks[static_cast<size_t>(rng.Range(0, static_cast<int64_t>(ticks.size()) - 1))] =
        static_cast<uint8_t>(rng.Range(0, 3 * 48 * 3 / divider));
  if (rng.Range(0, 5) == 0 && ticks.size() > 2) ticks.erase(ticks.begin() + rng.Range(0, 1));
  // A trailing half cell: unusable as the last cell, but no stop.
  if (rng.Range(0, 4) == 0) ticks.push_back(static_cast<uint8_t>(ui * 48 / divider / 2 + 0.5));
  return ticks;
}

TEST(CleanRun, GivesWhatTheStepByStepChainGives) {
  CSimRandom rng(7);
  int taken[4] = {};
  for (int trial = 0; trial < 3000; ++trial) {
    const int divider = trial % 3 == 0 ? 12 : 20;
    const auto ticks = RoughRun(rng, divider);
    auto viaStore = RunOf(ticks, divider);
    auto reference = RunOf(ticks, divider);

    qv::ResetDecodeFields(*viaStore);
    const int result = qv::DecodeCleanRun(*viaStore);
    ++taken[result];
    if (result == qv::kNotClean) {
      // Nothing decided, nothing written: the chain starts from the reset fields.
      EXPECT_EQ(viaStore->bitCount, 0);
      EXPECT_EQ(viaStore->firstOneEdge, 0);
      EXPECT_FALSE(viaStore->bits);
      continue;
    }
    StepByStep(*reference);
    ExpectSameDecode(*viaStore, *reference, "trial " + std::to_string(trial));
    if (HasFailure()) break;
  }
  // The mix must reach every outcome, or the comparison proves little.
  for (int r = 0; r < 4; ++r) EXPECT_GT(taken[r], 30) << "outcome " << r;
}

TEST(CleanRun, EdgeCasesOfThePairing) {
  // Divider 20, no estimate (under 151 cells): half = 3.96 ticks, so 4 is a half cell, 8 a full one, 2 short.
  const struct {
    const char* name;
    std::vector<uint8_t> ticks;
  } cases[] = {
      {"single cell", {8}},
      {"short first cell", {2, 8, 4, 4, 8}},
      {"half first cell stays out of the pairing", {4, 4, 4, 8}},
      {"single half before any bit is passed over", {4, 4, 8, 8}},
      {"single half after a bit stops extraction", {8, 8, 4, 8, 8}},
      {"unpaired half as the last cell", {8, 4, 4, 8, 4}},
      {"a between cell is not clean", {8, 6, 8}},
  };
  CCaptureStore store;
  for (const auto& c : cases) {
    auto viaStore = RunOf(c.ticks, 20);
    auto reference = RunOf(c.ticks, 20);
    qv::DecoderState decoder;
    qv::DecodePacket(*viaStore, 0, decoder, store);
    StepByStep(*reference);
    ExpectSameDecode(*viaStore, *reference, c.name);
  }
}

// The trial of doubtful cells as it ran before it repaired only the stretch it changed: every trial repairs
// the whole run and scans for the doubtful cell from the start.
struct CFullRepairSearch {
  explicit CFullRepairSearch(CCCPacket& packet) : p(packet) {}
  CCCPacket& p;
  int budget = 4096;
  std::vector<std::pair<int, EdgeCell>> undo;

  void Rollback(size_t mark) {
    while (undo.size() > mark) {
      p.edges[undo.back().first] = undo.back().second;
      undo.pop_back();
    }
  }
  bool Run(int mode) {
    if (--budget < 0) return false;
    const size_t mark = undo.size();
    int first = -1;
    for (int i = 0; i < p.edgeCount && first < 0; ++i)
      if (p.edges[i].Class() == qv::kClsBetween) first = i;
    if (first < 0) return false;
    undo.emplace_back(first, p.edges[first]);
    p.edges[first].SetClass(mode);
    if (qv::RepairCells(p, &undo) == 0) {
      if (qv::ExtractBits(p)) return true;
      Rollback(mark);
      return false;
    }
    if (Run(qv::kClsAsHalf) || Run(qv::kClsAsFull)) return true;
    Rollback(mark);
    return false;
  }
};

TEST(Search, GivesWhatRepairingTheWholeRunGave) {
  // Real runs with doubtful (between) cells put in: a few, clusters, and runs of nothing else, so that the
  // trials go deep and some runs out of their budget. Every cell and every field must come out the same.
  CSimRandom rng(11);
  int searched = 0, found = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<uint8_t> ticks = RoughRun(rng, 20);
    const int shape = static_cast<int>(rng.Range(0, 3));
    if (shape == 3) {
      ticks.assign(static_cast<size_t>(rng.Range(3, 160)), 6);  // nothing but doubtful cells
      for (int k = static_cast<int>(rng.Range(0, 6)); k > 0; --k)
        ticks[static_cast<size_t>(rng.Range(0, static_cast<int64_t>(ticks.size()) - 1))] =
            rng.Range(0, 1) ? 4 : 8;
    } else {
      const int doubtful = static_cast<int>(rng.Range(1, shape == 2 ? 40 : 6));
      const int64_t at = rng.Range(0, static_cast<int64_t>(ticks.size()) - 1);
      for (int k = 0; k < doubtful && !ticks.empty(); ++k) {
        const int64_t i = shape == 2 ? std::min<int64_t>(at + k, static_cast<int64_t>(ticks.size()) - 1)
                                     : rng.Range(0, static_cast<int64_t>(ticks.size()) - 1);
        ticks[static_cast<size_t>(i)] = 6;
      }
    }
    auto mine = RunOf(ticks, 20);
    auto reference = RunOf(ticks, 20);
    bool ran = false;
    for (CCCPacket* p : {mine.get(), reference.get()}) {
      qv::ResetDecodeFields(*p);
      if (!qv::Classify(*p) || p->shortCount > 10 || p->longCount > 10 || qv::Repair(*p) == 0) break;
      ran = true;
      if (p == mine.get()) {
        qv::SearchBudget budget{0, ~uint64_t{0}};
        if (!qv::Search(*p, qv::kClsAsHalf, &budget)) qv::Search(*p, qv::kClsAsFull, &budget);
      } else if (!CFullRepairSearch(*p).Run(qv::kClsAsHalf)) {
        CFullRepairSearch(*p).Run(qv::kClsAsFull);
      }
    }
    if (!ran) continue;
    ++searched;
    found += reference->bitCount > 0;
    const std::string what = "trial " + std::to_string(trial);
    for (int i = 0; i < reference->edgeCount; ++i) {
      ASSERT_EQ(mine->edges[i].classRole, reference->edges[i].classRole) << what << " cell " << i;
      ASSERT_EQ(mine->edges[i].bitIndex, reference->edges[i].bitIndex) << what << " cell " << i;
    }
    ExpectSameDecode(*mine, *reference, what);
    if (HasFailure()) break;
  }
  EXPECT_GT(searched, 500);
  EXPECT_GT(found, 50);
}

TEST(Search, TheFileBudgetEndsEveryTrialOnceSpent) {
  // A run of nothing but doubtful cells branches far; with the budget spent, no trial runs at all.
  std::vector<uint8_t> ticks(3000, 6);
  auto p = RunOf(ticks, 20);
  ASSERT_TRUE(qv::Classify(*p));
  ASSERT_GT(qv::Repair(*p), 0);
  qv::SearchBudget budget{0, 20000};
  EXPECT_FALSE(qv::Search(*p, qv::kClsAsHalf, &budget));
  EXPECT_GE(budget.used, 20000u);
  EXPECT_LT(budget.used, 40000u) << "one trial past the budget at most";
  const uint64_t spent = budget.used;
  for (int i = 0; i < p->edgeCount; ++i)
    ASSERT_NE(p->edges[i].Class(), qv::kClsAsHalf) << "rolled back, cell " << i;
  EXPECT_FALSE(qv::Search(*p, qv::kClsAsFull, &budget));
  EXPECT_LE(budget.used - spent, static_cast<uint64_t>(p->edgeCount) + 1) << "only the count of the cells";
}

}  // namespace
