// The tolerant reading of runs the strict cell rules reject: what it recovers (with the right bytes, marked),
// and that it never turns a run into a good-CRC message nobody sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"
#include "core/sim/pd_encoder.h"
#include "core/sim/sim_random.h"

namespace {

using qv::sim::CSimRandom;
using qv::sim::LineFaults;
using qv::sim::MessageOptions;
using qv::sim::OrderedSet;

// Random bytes, 2 plus 4 per object, whose header claims exactly the objects that follow, so the
// length and the header agree.
std::vector<uint8_t> RandomMessage(CSimRandom& rng) {
  // A header that claims as many data objects as follow, like the messages of real traffic.
  const int objects = static_cast<int>(rng.Range(0, 7));
  std::vector<uint8_t> bytes(static_cast<size_t>(2 + 4 * objects));
  for (auto& b : bytes) b = static_cast<uint8_t>(rng.Next());
  // Bits 4 to 6 of the second byte carry the object count, and the 0x8F mask keeps the other
  // random bits; with 3 objects the message is 14 bytes long and byte 1 becomes (b & 0x8F) | 0x30.
  bytes[1] = static_cast<uint8_t>((bytes[1] & 0x8F) | (objects << 4));
  return bytes;
}

// Turns absolute edge times into the width of each cell between neighbouring edges, capped at 255
// ticks so it fits a byte and at kMaxEdgeCells cells in all; edges {0, 7, 21, 400} give cells 7,
// 14 and 255. An empty list gives a cell buffer with no cells in it, which the noise test fills
// itself.
std::unique_ptr<CCCPacket> RunOfEdges(const std::vector<int64_t>& edges, int divider) {
  auto p = std::make_unique<CCCPacket>();
  p->tickDivider = divider;
  p->edges.reset(new EdgeCell[qv::kMaxEdgeCells]);
  for (size_t i = 1; i < edges.size() && p->edgeCount < qv::kMaxEdgeCells; ++i)
    p->edges[p->edgeCount++] = NewCell(static_cast<uint8_t>(std::min<int64_t>(edges[i] - edges[i - 1], 255)));
  return p;
}

// One line setup: the tick divider, the unit interval handed to the edge generator, and the
// faults, which live in opt.
struct Line {
  int divider = 20;
  double ui = 3.33;
  MessageOptions opt;
  int skipBits = 0;  // the line starts this many bits into the preamble
};

// Encodes the bytes behind the ordered set, drops the first skipBits bits and turns the rest into
// cells, with noise from a generator seeded by seed, so two calls with equal arguments build the
// same run.
std::unique_ptr<CCCPacket> Send(const std::vector<uint8_t>& bytes, const Line& line, uint64_t seed,
                                OrderedSet os = OrderedSet::kSop) {
  CSimRandom rng(seed);
  auto bits = qv::sim::BuildLineBits(os, bytes, line.opt);
  bits.erase(bits.begin(), bits.begin() + line.skipBits);
  return RunOfEdges(qv::sim::BmcEdgeOffsets(bits, line.divider, line.ui, 0.0, line.opt.glitchAtBit,
                                            line.opt.glitchTicks, rng, line.opt.line),
                    line.divider);
}

// A fresh store and decoder state on each call, so no earlier message shapes the result; the two
// readings differ only in options.tolerant.
void Decode(CCCPacket& p, bool tolerant) {
  CCaptureStore store;
  qv::DecoderState decoder;
  qv::DecodeOptions options;
  options.tolerant = tolerant;
  qv::DecodePacket(p, 0, decoder, store, options);
}

// True only when the decoded byte count equals the sent length and every byte matches.
bool SameBytes(const CCCPacket& p, const std::vector<uint8_t>& bytes) {
  return p.byteCount == static_cast<int>(bytes.size()) &&
         std::memcmp(p.data.data(), bytes.data(), bytes.size()) == 0;
}

// For each fault, up to five runs that the strict rules reject must decode tolerantly with a good
// CRC, the sent bytes and the recovered mark, while keeping the strict reading's cell counters.
TEST(Tolerant, RecoversWhatTheStrictRulesReject) {
  auto with = [](int divider, auto change) {
    Line l;
    l.divider = divider;
    change(l);
    return l;
  };
  const struct {
    const char* name;
    Line line;
  } cases[] = {
      {"preamble of 20 alternations", with(20, [](Line& l) { l.opt.preambleBits = 21; })},
      {"preamble of 40 alternations", with(20, [](Line& l) { l.opt.preambleBits = 41; })},
      {"preamble of 59 alternations", with(12,
                                           [](Line& l) {
                                             l.opt.preambleBits =
                                                 60;  // its first bit cut off: 1010...1 into the ordered set
                                             l.skipBits = 1;
                                           })},
      {"no preamble at all", with(12, [](Line& l) { l.opt.preambleBits = 0; })},
      {"duty cycle 35 %", with(20, [](Line& l) { l.opt.line.dutyCycle = 0.35; })},
      {"duty cycle 65 %", with(20, [](Line& l) { l.opt.line.dutyCycle = 0.65; })},
      {"duty cycle 35 % at divider 12", with(12, [](Line& l) { l.opt.line.dutyCycle = 0.35; })},
      {"+-1 tick jitter at divider 20", with(20, [](Line& l) { l.opt.line.jitterTicks = 1; })},
      {"+-1 tick jitter at divider 12", with(12, [](Line& l) { l.opt.line.jitterTicks = 1; })},
      {"glitch pair in a message bit", with(20, [](Line& l) { l.opt.glitchAtBit = 120; })},
      {"2-tick glitch pair at divider 12", with(12,
                                                [](Line& l) {
                                                  l.opt.glitchAtBit = 150;
                                                  l.opt.glitchTicks = 2;
                                                })},
      {"dropped edge in the message", with(20, [](Line& l) { l.opt.line.dropEdgeAtBit = 140; })},
      {"short preamble and lopsided", with(12,
                                           [](Line& l) {
                                             l.opt.preambleBits = 30;
                                             l.opt.line.dutyCycle = 0.4;
                                           })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first seeds whose run the strict rules reject (a mild fault may pass them by luck).
    int tried = 0;
    for (uint64_t seed = 1; seed < 200 && tried < 5; ++seed) {
      // The message comes from its own stream, seeded with seed * 7919, apart from the line noise
      // that Send seeds with seed itself.
      CSimRandom rng(seed * 7919);
      const std::vector<uint8_t> bytes = RandomMessage(rng);
      auto strict = Send(bytes, c.line, seed);
      Decode(*strict, false);
      if (strict->crcOk) continue;
      ++tried;
      EXPECT_FALSE(strict->recovered);
      // Decoding writes its verdicts into the packet, so the tolerant reading gets a fresh copy of
      // the same run built from the same seed.
      auto p = Send(bytes, c.line, seed);
      Decode(*p, true);
      SCOPED_TRACE("seed " + std::to_string(seed));
      ASSERT_TRUE(p->crcOk);
      EXPECT_TRUE(p->recovered);
      EXPECT_EQ(p->type, qv::kTypeSop);
      EXPECT_TRUE(SameBytes(*p, bytes));
      EXPECT_TRUE(p->preambleFound);
      EXPECT_TRUE(p->eopFound);
      // The cell counters stay the strict classification's.
      EXPECT_EQ(p->shortCount, strict->shortCount);
      EXPECT_EQ(p->halfCount, strict->halfCount);
      EXPECT_EQ(p->ambiguousCount, strict->ambiguousCount);
      EXPECT_EQ(p->durationTicks, strict->durationTicks);
      EXPECT_EQ(p->repairedCount, strict->repairedCount);
      EXPECT_NEAR(p->unitInterval, c.line.ui, 0.05);
      // The start of the ordered set is exact only when the edges fall where the bits put them:
      // with 60 preamble bits and 1 skipped, it is bit 59. A preamble of one bit or none, jitter
      // or a dropped edge leaves it unchecked.
      if (c.line.opt.preambleBits > 1 && !c.line.opt.line.jitterTicks && c.line.opt.line.dropEdgeAtBit < 0) {
        EXPECT_EQ(p->sopStart, c.line.opt.preambleBits - c.line.skipBits);
      }
    }
    EXPECT_GT(tried, 0) << "the strict rules took every run: the case shows nothing";
  }
}

// On clean lines the tolerant option changes nothing: the strict reading is good, nothing is
// marked recovered, and the bits, preamble, unit interval and bytes all match.
TEST(Tolerant, StrictResultsStayWhenOffOrWhenTheyAreGood) {
  CSimRandom rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    Line l;
    l.divider = trial % 2 ? 12 : 20;
    const std::vector<uint8_t> bytes = RandomMessage(rng);
    auto on = Send(bytes, l, static_cast<uint64_t>(trial));
    auto off = Send(bytes, l, static_cast<uint64_t>(trial));
    Decode(*on, true);
    Decode(*off, false);
    ASSERT_TRUE(off->crcOk);
    EXPECT_FALSE(on->recovered);
    EXPECT_EQ(on->bitCount, off->bitCount);
    EXPECT_EQ(on->preambleLength, off->preambleLength);
    EXPECT_EQ(on->unitInterval, off->unitInterval);
    EXPECT_EQ(on->data, off->data);
  }
  // A rejected run that stays rejected keeps every strict verdict.
  Line l;
  // Flipping data bit 9 breaks the CRC, and the tolerant path must not give back a good one.
  l.opt.flipDataBit = 9;
  l.opt.preambleBits = 20;
  // Byte 1 is 0x10, a count of one object, so the six bytes agree with their header.
  auto on = Send({0x61, 0x10, 1, 2, 3, 4}, l, 3);
  auto off = Send({0x61, 0x10, 1, 2, 3, 4}, l, 3);
  Decode(*on, true);
  Decode(*off, false);
  EXPECT_FALSE(on->recovered);
  EXPECT_FALSE(on->crcOk);
  EXPECT_EQ(on->preambleFound, off->preambleFound);
  EXPECT_EQ(on->bitCount, off->bitCount);
  EXPECT_EQ(on->type, off->type);
  EXPECT_EQ(on->byteCount, off->byteCount);
}

// Under one tick of jitter, with unit intervals drawn from 3.1 to 3.6, at least 380 of the 400
// messages per divider must decode with the sent bytes; the strict count only appears in the
// trace.
TEST(Tolerant, KeepsNearlyEveryMessageUnderOneTickOfJitter) {
  for (int divider : {20, 12}) {
    int kept = 0, strictKept = 0;
    constexpr int kMessages = 400;
    for (int seed = 0; seed < kMessages; ++seed) {
      CSimRandom rng(static_cast<uint64_t>(seed) * 31 + 5);
      Line l;
      l.divider = divider;
      l.ui = rng.Uniform(3.1, 3.6);
      l.opt.line.jitterTicks = 1;
      const std::vector<uint8_t> bytes = RandomMessage(rng);
      auto p = Send(bytes, l, static_cast<uint64_t>(seed));
      Decode(*p, true);
      if (p->crcOk) {
        ASSERT_TRUE(SameBytes(*p, bytes)) << "seed " << seed;
        ++kept;
        strictKept += !p->recovered;
      }
    }
    SCOPED_TRACE("divider " + std::to_string(divider) + ": strict " + std::to_string(strictKept));
    EXPECT_GE(kept, kMessages * 95 / 100);
  }
}

// Noise and damaged runs: whatever the tolerant reading makes of them, a good CRC only ever carries bytes
// that were sent.
TEST(Tolerant, NeverMakesAGoodMessageNobodySent) {
  // Counts the good-CRC packets that only the tolerant path produced.
  int recovered = 0;
  for (uint64_t seed = 1; seed <= 4000; ++seed) {
    CSimRandom rng(seed);
    const int divider = rng.Chance(0.5) ? 20 : 12;
    std::unique_ptr<CCCPacket> p;
    std::vector<uint8_t> bytes = RandomMessage(rng);
    // Every fourth seed is pure noise, and its bytes are cleared so that any good CRC there fails
    // the non-empty check.
    if (seed % 4 == 0) {
      // Random cells around the grid's widths.
      p = RunOfEdges({}, divider);
      p->edgeCount = static_cast<int>(rng.Range(100, 1200));
      // 48 * 166 / 100 is 79 in integers, so half is 3 at divider 20 and 6 at divider 12, and the
      // cells span 1 to 7 or 3 to 15 ticks.
      const int half = 48 * 166 / 100 / divider;
      for (int i = 0; i < p->edgeCount; ++i)
        p->edges[i] = NewCell(static_cast<uint8_t>(rng.Range(half / 2, half * 5 / 2)));
      bytes.clear();
    } else {
      // The other seeds send a real message with a random preamble length, jitter and duty cycle,
      // and by chance a flipped bit, a truncation, a glitch or a dropped edge.
      Line l;
      l.divider = divider;
      l.ui = rng.Uniform(3.03, 3.7);
      l.opt.preambleBits = static_cast<int>(rng.Range(0, 64));
      l.opt.line.jitterTicks = static_cast<int>(rng.Range(0, 2));
      l.opt.line.dutyCycle = rng.Uniform(0.3, 0.7);
      if (rng.Chance(0.5)) l.opt.flipDataBit = static_cast<int>(rng.Range(0, bytes.size() * 8 + 31));
      if (rng.Chance(0.2)) l.opt.truncateBits = static_cast<int>(rng.Range(100, 400));
      if (rng.Chance(0.3)) l.opt.glitchAtBit = static_cast<int>(rng.Range(0, 300));
      if (rng.Chance(0.3)) l.opt.line.dropEdgeAtBit = static_cast<int>(rng.Range(1, 300));
      p = Send(bytes, l, seed);
      // A few cells made wider or narrower on top.
      for (int k = static_cast<int>(rng.Range(0, 3)); k > 0; --k) {
        const auto i = static_cast<size_t>(rng.Range(0, p->edgeCount - 1));
        p->edges[i].ticks = static_cast<uint8_t>(p->edges[i].ticks + rng.Range(-3, 3));
      }
    }
    Decode(*p, true);
    if (!p->crcOk) continue;
    if (p->recovered) ++recovered;
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_FALSE(bytes.empty());
    // A good CRC must carry exactly the bytes that were sent.
    ASSERT_TRUE(SameBytes(*p, bytes));
  }
  EXPECT_GT(recovered, 100);  // the damage left the tolerant path something to do
}

}  // namespace
