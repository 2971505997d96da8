#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "core/capture/capture_store.h"
#include "core/capture/frame_format.h"
#include "core/capture/frame_parser.h"
#include "core/capture/packet_decoder.h"
#include "test_frames.h"

using qvtest::EdgeFrame;

namespace {

// The parser on its own: closed runs wait in `closed`, undecoded.
struct ParserFixture : ::testing::Test {
  qv::ParserState parser;
  const qv::LineState& Line(int l) const { return parser.line[l]; }
  int64_t Closed() const { return static_cast<int64_t>(parser.closed.size()); }
};

int64_t ClosedOf(const qv::ParserState& ps) { return static_cast<int64_t>(ps.closed.size()); }

// Bytes of one run on a line: start byte, then edges every `step` ticks, then idle repeats.
std::vector<uint8_t> RunBytes(uint8_t start, int edges, int step) {
  std::vector<uint8_t> b{start};
  uint8_t v = start;
  for (int i = 0; i < edges; ++i) {
    v = static_cast<uint8_t>(v + step);
    b.push_back(v);
  }
  return b;
}

}  // namespace

TEST_F(ParserFixture, TimingStartsAtTheFirstSubIndexZeroFrame) {
  qv::ParseEdgeFrame(parser, EdgeFrame(0, 0, 3, 1000, {1, 2, 3}).data(), 64);
  EXPECT_EQ(Line(0).currentTime, qv::kNone64);
  qv::ParseEdgeFrame(parser, EdgeFrame(0, 1, 0, 1000, {0x10}).data(), 128);
  // Rebased at T x 48 / divider; the first byte is a counter value, not an edge; then 55 wraps.
  EXPECT_EQ(Line(0).tickCount, 1000u * 48 / 20 + (256 - 0x10) + 54 * 256);
  EXPECT_FALSE(Line(0).open);
}

TEST(ParserCounter, WrapRepeatsAndEdges) {
  auto fill = [](std::vector<uint8_t> b) {
    b.resize(56, b.back());
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> first, second;  // second frame empty: one frame only
    uint64_t ticks;                      // advance after the first byte
  };
  const Case cases[] = {
      // The first repeat moves to the wrap (256 - F), each further one 256.
      {"repeats after F", fill({0x40}), {}, 192 + 54 * 256},
      {"edge below the previous value wraps", fill({0xF0, 0x10}), {}, 0x20 + 240 + 53 * 256},
      {"edge at the wrap after a repeat", fill({0x40, 0x40, 0x00}), {}, 192 + 0 + 53 * 256},
      // After a counter value of 0 the next wrap is a whole 256 ticks away, the first repeat included.
      {"repeats after a start value of 0", fill({0x00}), {}, 55 * 256},
      {"repeats after an edge at 0", fill({0xF0, 0x00}), {}, 0x10 + 54 * 256},
      {"idle frame after an edge at 0", fill({0xF0, 0x00}), std::vector<uint8_t>(56, 0x00),
       0x10 + 54 * 256 + 56 * 256},
      // The second frame is all wraps and takes the closed-form path; it must agree with the byte rules.
      {"idle frame after an edge", fill({0xF0, 0x10}), fill({0x10}), 0x20 + 240 + 53 * 256 + 56 * 256},
      {"idle frame after one repeat",
       {0x30, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50,
        0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50,
        0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50,
        0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50},
       fill({0x50}),
       0x20 + 176 + 53 * 256 + 56 * 256},
      {"edge-then-idle frame boundary", fill({0x10, 0x20}), fill({0x20}), 0x10 + 224 + 53 * 256 + 56 * 256},
  };
  for (const Case& c : cases) {
    qv::ParserState s;
    qv::ParseEdgeFrame(s, EdgeFrame(0, 0, 0, 0, c.first).data(), 64);
    if (!c.second.empty()) qv::ParseEdgeFrame(s, EdgeFrame(0, 0, 1, 0, c.second).data(), 128);
    EXPECT_EQ(s.line[0].tickCount, c.ticks) << c.name;
    EXPECT_EQ(s.line[0].currentTime, c.ticks * 20 / 48) << c.name;
  }
}

TEST_F(ParserFixture, GapOfTenMicrosecondsEndsARun) {
  // Divider 20: 24 ticks are 10 µs. A run of 4 cells, then a gap of `gap` ticks, then one more edge.
  for (int gap : {23, 24}) {
    qv::ParserState s;
    std::vector<uint8_t> b = RunBytes(0x00, 5, 4);  // start edge at 4, 4 cells
    b.push_back(static_cast<uint8_t>(b.back() + gap));
    b.resize(56, b.back());
    b[0] = 0x00;
    qv::ParseEdgeFrame(s, EdgeFrame(0, 0, 0, 0, b).data(), 64);
    if (gap == 24) {
      ASSERT_EQ(ClosedOf(s), 1) << gap;
      EXPECT_EQ(s.closed[0]->edgeCount, 4);
    } else {
      // The gap did not end the run: the fifth cell joined it, and the idle tail then closed it.
      ASSERT_EQ(ClosedOf(s), 1) << gap;
      EXPECT_EQ(s.closed[0]->edgeCount, 5);
    }
  }
}

TEST_F(ParserFixture, RunsNeedFourCells) {
  for (int cells : {3, 4}) {
    qv::ParserState s;
    std::vector<uint8_t> b = RunBytes(0x00, cells + 1, 4);
    b.resize(56, b.back());
    qv::ParseEdgeFrame(s, EdgeFrame(0, 0, 0, 0, b).data(), 64);
    EXPECT_EQ(ClosedOf(s), cells == 4 ? 1 : 0) << cells;
  }
}

TEST_F(ParserFixture, EdgesBeyondTheCellLimitAreDroppedButTheRunGoesOn) {
  // 5151 edges 4 ticks apart filling 92 whole frames: one run, still open.
  std::vector<uint8_t> all{0x00};
  uint8_t v = 0;
  for (int i = 0; i < 56 * 92 - 1; ++i) all.push_back(v = static_cast<uint8_t>(v + 4));
  int sub = 0, seq = 0;
  uint64_t off = 64;
  for (size_t pos = 0; pos < all.size(); pos += 56, off += 64) {
    std::vector<uint8_t> chunk(all.begin() + static_cast<long>(pos),
                               all.begin() + static_cast<long>(std::min(all.size(), pos + 56)));
    qv::ParseEdgeFrame(parser, EdgeFrame(0, seq, sub, 0, chunk).data(), off);
    if (++sub == 8) {
      sub = 0;
      seq = (seq + 1) & 0xFF;
    }
  }
  ASSERT_TRUE(Line(0).open);
  EXPECT_EQ(Line(0).open->edgeCount, qv::kMaxEdgeCells);
  EXPECT_EQ(Line(0).open->lastByteOffset, off - 64 + 63);  // still following the run's latest edge
}

TEST(ParserTiming, SubIndexZeroRebasesOnlyPastFiveHundredMicroseconds) {
  for (uint32_t jump : {500u, 501u}) {
    qv::ParserState s;
    std::vector<uint8_t> idle(56, 0x00);
    qv::ParseEdgeFrame(s, EdgeFrame(0, 0, 0, 10000, idle).data(), 64);
    // 10000 µs = 24000 ticks, then 55 wraps.
    ASSERT_EQ(s.line[0].tickCount, 24000u + 55 * 256);
    const uint64_t running = s.line[0].currentTime;
    for (int sub = 1; sub < 8; ++sub) qv::ParseEdgeFrame(s, EdgeFrame(1, 0, sub, 0, idle).data(), 64);
    const uint32_t t = static_cast<uint32_t>(running + jump);
    qv::ParseEdgeFrame(s, EdgeFrame(0, 1, 0, t, idle).data(), 64);
    const uint64_t base = jump == 501 ? uint64_t{t} * 48 / 20 : 24000u + 55 * 256;
    EXPECT_EQ(s.line[0].tickCount, base + 56 * 256) << jump;
  }
}

TEST_F(ParserFixture, SequenceBreakSubmitsOpenRunsAndWaitsForSubIndexZero) {
  // Runs that fill whole frames stay open at the frame's end.
  const std::vector<uint8_t> run = RunBytes(0x00, 55, 4);
  qv::ParseEdgeFrame(parser, EdgeFrame(0, 0, 0, 0, run).data(), 64);
  for (int sub = 1; sub < 8; ++sub) qv::ParseEdgeFrame(parser, EdgeFrame(1, 0, sub, 0, run).data(), 64);
  EXPECT_FALSE(Line(1).open);  // CC2 has had no sub-index 0 yet
  qv::ParseEdgeFrame(parser, EdgeFrame(1, 1, 0, 0, run).data(), 64 * 9);
  ASSERT_TRUE(Line(0).open);
  ASSERT_TRUE(Line(1).open);
  qv::ParseEdgeFrame(parser, EdgeFrame(0, 1, 5, 0, run).data(), 64 * 10);  // sub-index 1 expected
  ASSERT_EQ(Closed(), 2);
  EXPECT_EQ(parser.closed[0]->ccLine, 0);  // CC1's run is submitted first
  EXPECT_FALSE(Line(0).open);
  EXPECT_EQ(Line(0).currentTime, qv::kNone64);
  EXPECT_EQ(Line(1).currentTime, qv::kNone64);
}

TEST(SampleFrames, CurrentsAndCounts) {
  struct Case {
    int16_t raw;
    int16_t ma;
  };
  for (Case c : {Case{-2, 0}, Case{0, 0}, Case{2, 0}, Case{1598, 1500}, Case{-3, -2}, Case{3, 2}}) {
    EXPECT_EQ(qv::RawCurrentToMa(c.raw), c.ma) << c.raw;
  }
  CCaptureStore s;
  qv::ParserState ps;
  qvtest::Sample a{1000, 5000, 1598, 1100, 3, 0, 0}, b{2000, 9000, -1598};
  qv::ParseSampleFrame(ps, s, qvtest::SampleFrame({a, b, a}, 15).data(),
                       64);                                              // N = 15: at most three are used
  qv::ParseSampleFrame(ps, s, qvtest::SampleFrame({a}, 0).data(), 128);  // N = 0: none
  ASSERT_EQ(s.SampleCount(), 3);
  EXPECT_EQ(ps.captureOrigin, 1000u);
  EXPECT_EQ(s.Samples()[1].time, 1000u);
  EXPECT_EQ(s.Samples()[1].vbusMa, -1500);
  EXPECT_EQ(s.Samples()[2].time, uint64_t{1} << 32);  // 1000 after 2000: the sample clock wrapped
  EXPECT_EQ(s.Extremes().highestVoltage, 9000);
  EXPECT_EQ(s.Extremes().lowestCurrent, -1500);
  EXPECT_EQ(s.Extremes().highestVbusPower, 7500);
  EXPECT_EQ(s.Extremes().lowestVbusPower, -13500);
  EXPECT_EQ(s.Extremes().lowestVoltage, 0);
}

namespace {

// The byte rules one byte at a time, for one line whose timing starts at tick 0: what the parser's
// whole-frame shortcuts (idle frames, runs of edges) must add up to.
struct ByteByByteLine {
  struct Run {
    uint64_t startTicks = 0, lastByteOffset = 0, firstFrameOffset = 0;
    std::vector<uint8_t> cells;
  };
  int closeGap = 24;
  int lastByte = -1, lastDistinct = -1;
  int64_t gap = 0;
  uint64_t ticks = 0;
  bool open = false;
  Run run;
  std::vector<Run> filed;

  void Byte(int b, uint64_t frameOffset) {
    if (lastByte < 0) {
      lastByte = lastDistinct = b;
      return;
    }
    const bool edge = b != lastByte;
    int64_t adv;
    if (edge) {
      adv = b - lastDistinct;
      if (adv < 0) adv += 256;
      lastDistinct = b;
    } else {
      adv = 256 - lastDistinct;
      lastDistinct = 0;
    }
    gap += adv;
    ticks += static_cast<uint64_t>(adv);
    lastByte = b;
    if (open && gap >= closeGap) {
      if (run.cells.size() >= 4) filed.push_back(run);
      open = false;
    }
    if (!edge) return;
    if (!open) {
      open = true;
      run = Run{ticks, 0, frameOffset, {}};
    } else if (run.cells.size() < static_cast<size_t>(qv::kMaxEdgeCells)) {
      run.cells.push_back(static_cast<uint8_t>(gap & 0xFF));
    }
    run.lastByteOffset = frameOffset + 63;
    gap = 0;
  }
};

}  // namespace

TEST(ParserShortcuts, AddUpToTheByteRules) {
  std::mt19937 rng(11);
  for (int divider : {20, 12}) {
    qv::ParserState parser;
    ByteByByteLine ref;
    ref.closeGap = (480 + divider - 1) / divider;
    // Stretches of edges a few ticks apart (a message), of repeats (idle), of gaps near the run-closing
    // one, and of random bytes; long enough to cross frames and to hit the cell limit now and then.
    std::vector<uint8_t> bytes;
    uint8_t v = 0;
    while (bytes.size() < 56 * 1500) {
      const int kind = static_cast<int>(rng() % 8);
      const int length = static_cast<int>(rng() % (kind == 0 ? 6000 : 200)) + 1;
      for (int k = 0; k < length; ++k) {
        switch (kind) {
          case 0:
          case 1:
          case 2:
            v = static_cast<uint8_t>(v + 3 + rng() % 8);
            break;  // edges
          case 3:
          case 4:
            break;  // repeats
          case 5:
            v = static_cast<uint8_t>(v + ref.closeGap - 2 + rng() % 4);
            break;  // near the gap
          case 6:
            v = static_cast<uint8_t>(v + (rng() % 3 == 0 ? 0 : 1 + rng() % 255));
            break;
          default:
            v = static_cast<uint8_t>(rng());
            break;
        }
        bytes.push_back(v);
      }
    }
    bytes.resize(56 * 1500);
    for (size_t f = 0; f < 1500; ++f) {
      const std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(f * 56),
                                       bytes.begin() + static_cast<long>(f * 56 + 56));
      const uint64_t offset = 64 * (f + 1);
      // Stamped with the line's own time, so that no sub-index 0 frame rebases it.
      const auto stamp = static_cast<uint32_t>(ref.ticks * static_cast<uint64_t>(divider) / 48);
      for (uint8_t b : chunk) ref.Byte(b, offset);
      qv::ParseEdgeFrame(parser,
                         EdgeFrame(0, static_cast<int>(f / 8), static_cast<int>(f % 8), stamp, chunk,
                                   static_cast<uint16_t>(divider - 1))
                             .data(),
                         offset);
    }
    SCOPED_TRACE(divider);
    EXPECT_EQ(parser.line[0].tickCount, ref.ticks);
    ASSERT_EQ(ClosedOf(parser), static_cast<int64_t>(ref.filed.size()));
    ASSERT_GT(ref.filed.size(), 50u);
    EXPECT_TRUE(std::any_of(ref.filed.begin(), ref.filed.end(),
                            [](const auto& r) { return r.cells.size() == qv::kMaxEdgeCells; }));
    for (size_t i = 0; i < ref.filed.size(); ++i) {
      CCCPacket& p = *parser.closed[i];
      ASSERT_TRUE(qv::Classify(p));
      const auto& r = ref.filed[i];
      CCCPacket cells;  // the reference cells, classified as the parser's run
      cells.tickDivider = divider;
      cells.edgeCount = static_cast<int>(r.cells.size());
      cells.edges.reset(new EdgeCell[qv::kMaxEdgeCells]);
      for (size_t k = 0; k < r.cells.size(); ++k) cells.edges[k] = NewCell(r.cells[k]);
      ASSERT_TRUE(qv::Classify(cells));
      EXPECT_EQ(p.absTime, r.startTicks * static_cast<uint64_t>(divider) / 48) << i;
      EXPECT_EQ(p.firstFrameOffset, r.firstFrameOffset) << i;
      EXPECT_EQ(p.lastByteOffset, r.lastByteOffset) << i;
      EXPECT_EQ(p.edgeCount, cells.edgeCount) << i;
      EXPECT_EQ(p.durationTicks, cells.durationTicks) << i;
      EXPECT_EQ(
          std::tie(p.shortCount, p.halfCount, p.ambiguousCount, p.fullCount, p.longCount),
          std::tie(cells.shortCount, cells.halfCount, cells.ambiguousCount, cells.fullCount, cells.longCount))
          << i;
      if (HasFailure()) return;
    }
  }
}
