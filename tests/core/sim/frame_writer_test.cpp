#include "core/sim/frame_writer.h"

#include <gtest/gtest.h>

#include "frame_test_reader.h"

using namespace qv::sim;
using simtest::FrameInfo;

namespace {
std::vector<uint8_t> AdvanceAll(CFrameWriter& w, int64_t untilUs) {
  std::vector<uint8_t> out;
  w.Advance(untilUs, out);
  return out;
}
}  // namespace

TEST(FrameWriter, LeadInGivesEachLineSubIndexZeroAndSharesTheCounter) {
  for (int divider : {20, 12, 48}) {
    SCOPED_TRACE(divider);
    int64_t start = StartTickAt(1000000, divider);
    EXPECT_EQ(start * divider % 48, 0);
    EXPECT_NE(start & 255, 0);
    CFrameWriter w(divider, start);
    std::vector<uint8_t> data = AdvanceAll(w, 400000);
    std::vector<FrameInfo> frames;
    for (const FrameInfo& f : simtest::Frames(data))
      if (!f.sample) frames.push_back(f);
    ASSERT_GT(frames.size(), 40u);
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].subIndex, static_cast<int>(i % 8)) << i;
      EXPECT_EQ(frames[i].sequence, static_cast<int>(i / 8 % 256)) << i;
      EXPECT_EQ(frames[i].tickWord, divider - 1);
      EXPECT_EQ(frames[i].line, i < 8 ? 0 : i < 16 ? 1 : frames[i].line);
    }
    // Each line's first frame starts with a real counter value at its time stamp.
    for (size_t first : {size_t{0}, size_t{8}}) {
      EXPECT_EQ(static_cast<int64_t>(frames[first].timestamp) * 48, start * divider);
      EXPECT_EQ(frames[first].bytes[8], start & 255);
    }
    // Idle lines: every later byte repeats the first one (one byte per counter wrap), and the time stamps of
    // a line's frames advance by 56 wraps.
    uint32_t lastTs[2] = {0, 0};
    int seen[2] = {0, 0};
    for (const FrameInfo& f : frames) {
      for (int i = 0; i < 56; ++i) ASSERT_EQ(f.bytes[8 + i], start & 255);
      // The first frame holds the start byte and 55 wraps, the first of them less than 256 ticks away.
      double step = (seen[f.line] == 1 ? 55.0 * 256 + (256 - (start & 255)) : 56.0 * 256) * divider / 48;
      if (seen[f.line]++ > 0) {
        EXPECT_NEAR(f.timestamp - lastTs[f.line], step, 1.0);
      }
      lastTs[f.line] = f.timestamp;
    }
    // After the lead-in, frames of both lines alternate as they complete.
    EXPECT_NE(frames[16].line, frames[17].line);
  }
}

TEST(FrameWriter, EdgesComeBackFromTheCounterBytes) {
  const int divider = 20;
  int64_t start = StartTickAt(5000000, divider);
  int64_t base = (start / 256 + 40) * 256;
  CFrameWriter w(divider, start);
  // Edges inside a burst, an edge exactly on a wrap (once right after an edge, once after several idle
  // wraps), long silences, the same low byte on both lines.
  std::vector<int64_t> cc1 = {base + 3,   base + 7,    base + 11,   base + 256,      base + 260,
                              base + 263, base + 2000, base + 2005, base + 11 * 256, base + 11 * 256 + 4,
                              base + 9000};
  std::vector<int64_t> cc2 = {base + 3, base + 100, base + 357, base + 358};
  for (int64_t t : cc1) ASSERT_TRUE(w.AddEdge(0, t));
  for (int64_t t : cc2) ASSERT_TRUE(w.AddEdge(1, t));
  EXPECT_FALSE(w.AddEdge(1, base + 358));  // not after the previous edge
  // Long enough for the lead-in: a line's frames wait until the other line's first eight are out.
  std::vector<uint8_t> data = AdvanceAll(w, (base + 300000 - start) * divider / 48);
  simtest::LineEdges got[2];
  simtest::ReadEdges(data, divider, got);
  EXPECT_EQ(got[0].ticks, cc1);
  EXPECT_EQ(got[1].ticks, cc2);
}

TEST(FrameWriter, ChunkedAdvanceGivesTheSameStream) {
  auto make = [](std::vector<int64_t> steps) {
    CFrameWriter w(20, StartTickAt(777, 20));
    for (int64_t k = 0; k < 300; ++k) w.AddEdge(static_cast<int>(k % 2), w.StartTick() + 5000 + k * 37);
    std::vector<uint8_t> out;
    for (int64_t k = 0; k < 40; ++k)
      w.AddSample(k * 10000, SampleValues{static_cast<uint16_t>(k), 0, 0, 0, 0, 0});
    for (int64_t s : steps) w.Advance(s, out);
    return out;
  };
  std::vector<int64_t> fine;
  for (int64_t t = 1; t <= 400000; t += 997) fine.push_back(t);
  fine.push_back(400000);
  EXPECT_EQ(make({400000}), make(fine));
}

TEST(FrameWriter, SampleFrames) {
  CFrameWriter w(20, StartTickAt(1000000, 20));
  uint32_t origin = static_cast<uint32_t>(w.StartTick() * 20 / 48);
  std::vector<uint8_t> out;
  // 10 ms apart: the first sample alone, then three to a frame.
  for (int k = 0; k < 7; ++k)
    w.AddSample(k * 10000, SampleValues{static_cast<uint16_t>(5000 + k), RawCurrent(1500), 1690,
                                        RawCurrent(-3), 4950, RawCurrent(6)});
  // Then 30 ms apart: a frame is closed 50 ms after its first sample, with two.
  for (int k = 0; k < 4; ++k) w.AddSample(70000 + k * 30000, SampleValues{});
  w.Advance(300000, out);
  std::vector<int> counts;
  for (const FrameInfo& f : simtest::Frames(out))
    if (f.sample) {
      counts.push_back(f.sampleCount);
      EXPECT_EQ(simtest::U16(f.bytes) & ~0xF, 0x2000);
      for (int i = 2 + 16 * f.sampleCount; i < 64; ++i) EXPECT_EQ(f.bytes[i], 0) << "padding";
    }
  EXPECT_EQ(counts, (std::vector<int>{1, 3, 3, 2, 2}));
  std::vector<simtest::Sample> s = simtest::Samples(out);
  ASSERT_EQ(s.size(), 11u);
  EXPECT_EQ(s[0].time, origin);
  EXPECT_EQ(s[4].time, origin + 40000);
  EXPECT_EQ(s[4].vbusMv, 5004);
  EXPECT_EQ(s[4].vbusRaw, 1598);
  EXPECT_EQ(s[4].cc1Mv, 1690);
  EXPECT_EQ(s[4].cc2Mv, 4950);
  // Raw currents read back (x 1500 / 1598, truncated, dead band -2..2) as the milliamps asked for.
  for (int ma : {1500, 1000, 3, -3, 999, -4500, 5000, 2}) {
    int raw = RawCurrent(ma);
    int back = raw >= -2 && raw <= 2 ? 0 : raw * 1500 / 1598;
    EXPECT_EQ(back, ma) << ma;
  }
  EXPECT_EQ(RawCurrent(0), 0);
}

TEST(FrameWriter, HeaderBlocks) {
  std::array<uint8_t, 64> empty = EmptyHeaderBlock();
  EXPECT_EQ(empty[0], 0xF0);
  EXPECT_EQ(empty[1], 0xFF);
  for (int i = 2; i < 64; ++i) EXPECT_EQ(empty[i], 0);

  std::array<uint8_t, 12> serial = PackSerialNumber("0123456789ABCDEF01234567");
  EXPECT_EQ(serial, (std::array<uint8_t, 12>{0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23,
                                             0x01}));
  EXPECT_EQ(PackSerialNumber("12")[11], 0x12);
  EXPECT_EQ(PackSerialNumber("1G")[11], 0x10);
  EXPECT_EQ(PackFirmwareVersion("1.00"), 0x0100);
  EXPECT_EQ(PackFirmwareVersion("1.01"), 0x0101);
  EXPECT_EQ(PackFirmwareVersion("2.3"), 0x0230);

  std::array<uint8_t, 64> b = FinishedHeaderBlock(0x0101, serial, 0x123456789ull);
  const uint8_t want[] = {0xF0, 0xFF, 1, 2, 0x07, 0x01, 2, 2, 0x01, 0x01, 3, 12};
  for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(b[i], want[i]) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b[12 + i], serial[i]);
  EXPECT_EQ(b[24], 4);
  EXPECT_EQ(b[25], 8);
  EXPECT_EQ(simtest::U32(&b[26]), 0x23456789u);
  EXPECT_EQ(simtest::U32(&b[30]), 0x1u);
  EXPECT_EQ(b[34], 0xFF);
  for (int i = 35; i < 64; ++i) EXPECT_EQ(b[i], 0);
}
