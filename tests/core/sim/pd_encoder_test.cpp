#include "core/sim/pd_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "core/sim/pd_message.h"

using namespace qv::sim;

namespace {
// Line bits as a string, in the order they are sent.
std::string Str(const std::vector<uint8_t>& bits, size_t from, size_t n) {
  std::string s;
  for (size_t i = from; i < from + n && i < bits.size(); ++i) s += static_cast<char>('0' + bits[i]);
  return s;
}
// A code as the usual tables write it (MSB first) -> the order it goes on the wire (LSB first).
std::string Wire(const char* tabulated) {
  std::string s(tabulated);
  return std::string(s.rbegin(), s.rend());
}
}  // namespace

TEST(Crc32, KnownValues) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t crc;
  } cases[] = {
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xCBF43926u},  // the CRC-32 check value
      {{0x41, 0x00}, 0xA8BB6CBBu},                                   // GoodCRC, header 0x0041
      {{0x61, 0x21, 0xF0, 0x90, 0x01, 0x08, 0xC8, 0xA0, 0x04, 0x00},
       0xAD473547u},  // a captured Source_Capabilities
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32(c.bytes.data(), c.bytes.size()), c.crc);
}

TEST(LineBits, GoodCrcMessageLayout) {
  PdMessage m = ControlMessage(OrderedSet::kSop, kCtrlGoodCrc, HeaderBits{kRev20, false, false, 0});
  ASSERT_EQ(m.Header(), 0x0041);
  std::vector<uint8_t> bits = BuildLineBits(m.orderedSet, m.bytes, {});
  ASSERT_EQ(bits.size(), 64u + 20 + (2 + 4) * 10 + 5);
  EXPECT_EQ(Str(bits, 0, 8), "01010101");
  EXPECT_EQ(Str(bits, 62, 2), "01");
  EXPECT_EQ(Str(bits, 64, 20), Wire("11000") + Wire("11000") + Wire("11000") + Wire("10001"));
  // Byte 0x41: low nibble 1 (01001) first, then 4 (01010).
  EXPECT_EQ(Str(bits, 84, 10), Wire("01001") + Wire("01010"));
  // CRC bytes follow little-endian: 0xBB first (B = 10111, then B).
  EXPECT_EQ(Str(bits, 104, 10), Wire("10111") + Wire("10111"));
  EXPECT_EQ(Str(bits, 144, 5), Wire("01101"));  // EOP
}

TEST(LineBits, OrderedSetsAndData) {
  struct Case {
    OrderedSet os;
    const char* codes[4];
  } cases[] = {
      {OrderedSet::kSop, {"11000", "11000", "11000", "10001"}},
      {OrderedSet::kSopPrime, {"11000", "11000", "00110", "00110"}},
      {OrderedSet::kSopDoublePrime, {"11000", "00110", "11000", "00110"}},
      {OrderedSet::kHardReset, {"00111", "00111", "00111", "11001"}},
      {OrderedSet::kCableReset, {"00111", "11000", "00111", "00110"}},
      {OrderedSet::kSopPrimeDebug, {"11000", "11001", "11001", "00110"}},
      {OrderedSet::kSopDoublePrimeDebug, {"11000", "11001", "00110", "10001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.os));
    std::vector<uint8_t> bits = BuildLineBits(c.os, {0x41, 0x00}, {});
    std::string want;
    for (const char* code : c.codes) want += Wire(code);
    EXPECT_EQ(Str(bits, 64, 20), want);
    EXPECT_EQ(bits.size(), CarriesMessage(c.os) ? 149u : 84u);  // resets: no data, CRC or EOP
  }
  const char* data[16] = {"11110", "01001", "10100", "10101", "01010", "01011", "01110", "01111",
                          "10010", "10011", "10110", "10111", "11010", "11011", "11100", "11101"};
  for (int n = 0; n < 16; ++n) {
    std::vector<uint8_t> bits;
    AppendCode(bits, Code4b5b(static_cast<uint8_t>(n)));
    EXPECT_EQ(Str(bits, 0, 5), Wire(data[n])) << n;
  }
}

TEST(LineBits, Damage) {
  std::vector<uint8_t> bytes = {0xA1, 0x11, 0x2C, 0x91, 0x01, 0x08};
  std::vector<uint8_t> clean = BuildLineBits(OrderedSet::kSop, bytes, {});
  auto diffs = [&](const std::vector<uint8_t>& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i < std::min(b.size(), clean.size()); ++i)
      if (b[i] != clean[i]) at.push_back(i);
    return at;
  };
  MessageOptions o;
  o.dropEop = true;
  std::vector<uint8_t> noEop = BuildLineBits(OrderedSet::kSop, bytes, o);
  EXPECT_EQ(noEop.size(), clean.size() - 5);
  EXPECT_TRUE(diffs(noEop).empty());

  o = {};
  o.flipDataBit = 8 * 7 + 3;  // bit 3 of the second CRC byte: its low nibble's code changes
  std::vector<uint8_t> flipped = BuildLineBits(OrderedSet::kSop, bytes, o);
  std::vector<size_t> d = diffs(flipped);
  ASSERT_FALSE(d.empty());
  size_t symbol = 84 + 7 * 10;
  for (size_t i : d) EXPECT_TRUE(i >= symbol && i < symbol + 5) << i;

  o = {};
  o.preambleBits = 40;
  std::vector<uint8_t> shortPre = BuildLineBits(OrderedSet::kSop, bytes, o);
  EXPECT_EQ(shortPre.size(), clean.size() - 24);
  EXPECT_EQ(Str(shortPre, 38, 7), "01" + Wire("11000"));

  o = {};
  o.truncateBits = 100;
  EXPECT_EQ(BuildLineBits(OrderedSet::kSop, bytes, o).size(), 100u);
  o.flipLineBit = 5;
  EXPECT_EQ(diffs(BuildLineBits(OrderedSet::kSop, bytes, o)), std::vector<size_t>{5});
  EXPECT_EQ(LineBitCount(OrderedSet::kSop, bytes.size(), o), 100u);
}

TEST(Bmc, CellsFollowTheBits) {
  // One tick per microsecond (divider 48) and a 4 us UI: a 0 is one 4-tick cell, a 1 two 2-tick cells.
  std::vector<uint8_t> bits = {0, 1, 1, 0, 1, 0, 0};
  qv::sim::CSimRandom rng(7);
  std::vector<int64_t> e = BmcEdgeOffsets(bits, 48, 4.0, 0.0, -1, 1, rng);
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < e.size(); ++i) gaps.push_back(e[i] - e[i - 1]);
  EXPECT_EQ(gaps, (std::vector<int64_t>{4, 2, 2, 2, 2, 4, 2, 2, 4, 4}));

  // Jitter never reorders or merges edges; a glitch adds exactly two edges glitchTicks apart.
  std::vector<uint8_t> many(400);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>((i * 7 + i / 3) & 1);
  for (int width : {1, 2}) {
    qv::sim::CSimRandom r1(3), r2(3);
    std::vector<int64_t> plain = BmcEdgeOffsets(many, 20, 3.03, 0.3, -1, width, r1);
    std::vector<int64_t> glitched = BmcEdgeOffsets(many, 20, 3.03, 0.3, 200, width, r2);
    ASSERT_EQ(glitched.size(), plain.size() + 2);
    for (size_t i = 1; i < glitched.size(); ++i) ASSERT_GT(glitched[i], glitched[i - 1]);
    size_t k = 0;
    while (k < plain.size() && plain[k] == glitched[k]) ++k;
    EXPECT_EQ(glitched[k + 1] - glitched[k], width);
    EXPECT_GT(k, 200u);
  }
}
