// Byte layouts of the binary settings: the 120-byte layout block and the 92-byte font.
#include <gtest/gtest.h>

#include "core/settings/layout_block.h"
#include "core/settings/log_font.h"

namespace {

using qv::LayoutBlock;
using qv::LogFont;

// A block with every field away from its default, including a negative tree column width and a
// named list font, serialized to bytes.
std::vector<uint8_t> ValidBlock() {
  LayoutBlock b;
  b.windowWidth = 1600;
  b.windowHeight = 900;
  b.listRowHeight = 321;
  b.treeColumnWidth = -5;
  b.listFontValid = 1;
  b.listFont.height = -13;
  b.listFont.SetFaceName("Courier New");
  return b.ToBytes();
}

TEST(LayoutBlock, FieldsSitAtTheirOffsets) {
  const std::vector<uint8_t> bytes = ValidBlock();
  ASSERT_EQ(bytes.size(), 120u);
  // The first 28 bytes are seven little-endian 32-bit fields; 1600 is 0x0640, giving 40 06 00 00,
  // and -5 in two's complement gives FB FF FF FF.
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 28);
  const std::vector<uint8_t> expected = {
      0xAA, 0xAA, 0x55, 0x55,  // magic
      0x00, 0x01, 0x00, 0x00,  // version 256
      0x40, 0x06, 0x00, 0x00,  // 1600
      0x84, 0x03, 0x00, 0x00,  // 900
      0x41, 0x01, 0x00, 0x00,  // 321
      0xFB, 0xFF, 0xFF, 0xFF,  // -5
      0x01, 0x00, 0x00, 0x00,  // font valid
  };
  EXPECT_EQ(head, expected);
  // The list font starts at offset 28 with its height first, and its face name sits 28 bytes into
  // the font.
  EXPECT_EQ(bytes[28], 0xF3);      // font height -13
  EXPECT_EQ(bytes[28 + 28], 'C');  // face name, UTF-16LE
  EXPECT_EQ(bytes[28 + 29], 0);
}

TEST(LayoutBlock, StoredBlockTakenOnlyWhenWellFormed) {
  const std::vector<uint8_t> good = ValidBlock();
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  // Setting byte 4 to 1 makes the version bytes 01 01, which is version 257. A block is taken only
  // with length exactly 120, the magic and version 256.
  const Case cases[] = {
      {"valid", good, true},
      {"119 bytes", with([](auto& b) { b.pop_back(); }), false},
      {"121 bytes", with([](auto& b) { b.push_back(0); }), false},
      {"empty", {}, false},
      {"bad magic", with([](auto& b) { b[0] = 0xAB; }), false},
      {"version 257", with([](auto& b) { b[4] = 0x01; }), false},
  };
  for (const Case& c : cases) {
    LayoutBlock block;
    EXPECT_EQ(block.FromBytes(c.bytes), c.taken) << c.name;
    if (c.taken) {
      EXPECT_EQ(block.windowWidth, 1600) << c.name;
      EXPECT_EQ(block.treeColumnWidth, -5) << c.name;
      EXPECT_EQ(block.listFont.FaceName(), "Courier New") << c.name;
      // A taken block serializes back to the very same bytes.
      EXPECT_EQ(block.ToBytes(), c.bytes) << c.name;
    } else {
      // A refused block is left wholly at its defaults, not partly filled.
      EXPECT_EQ(block, LayoutBlock{}) << c.name;  // the defaults stay: 1200 x 700
      EXPECT_EQ(block.windowWidth, 1200) << c.name;
      EXPECT_EQ(block.windowHeight, 700) << c.name;
    }
  }
}

TEST(LogFont, DefaultGraphFontBytes) {
  const std::vector<uint8_t> bytes = qv::DefaultGraphFont().ToBytes();
  ASSERT_EQ(bytes.size(), 92u);
  // The default graph font is height 16 with "Arial" as UTF-16LE at offset 28, so each letter's
  // high byte and every other byte is zero.
  std::vector<uint8_t> expected(92, 0);
  expected[0] = 16;
  const char* arial = "Arial";
  for (int i = 0; arial[i]; ++i) expected[28 + 2 * i] = static_cast<uint8_t>(arial[i]);
  EXPECT_EQ(bytes, expected);
}

TEST(LogFont, EveryFieldRoundTrips) {
  LogFont f;
  f.height = -20;
  f.width = 7;
  f.escapement = 900;
  f.orientation = -900;
  f.weight = 700;
  f.italic = 1;
  f.underline = 2;
  f.strikeOut = 3;
  f.charSet = 128;
  f.outPrecision = 4;
  f.clipPrecision = 5;
  f.quality = 6;
  f.pitchAndFamily = 0x31;
  f.SetFaceName("Noto Sans");
  std::vector<uint8_t> bytes = f.ToBytes();
  // 700 is 0x02BC, so its low byte is BC.
  EXPECT_EQ(bytes[16], 0xBC);  // weight 700 at offset 16
  EXPECT_EQ(bytes[23], 128);   // charset at offset 23
  LogFont back;
  ASSERT_TRUE(back.FromBytes(bytes));
  EXPECT_EQ(back, f);
  // A 91-byte buffer is refused, and the earlier contents stay.
  bytes.pop_back();
  EXPECT_FALSE(back.FromBytes(bytes));
  EXPECT_EQ(back, f);
}

TEST(LogFont, FaceNames) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The setter converts UTF-8 to UTF-16 and the getter converts back, so non-ASCII names survive.
  // In the last case, the two bytes of a cut-off sequence each become U+FFFD.
  const Case cases[] = {
      {"Arial", "Arial"},
      {"Ünïcødé 字体", "Ünïcødé 字体"},
      {std::string(40, 'x'), std::string(31, 'x')},  // cut to 31 units, one left for the zero
      // A character outside the basic plane takes two units and is never split at the cut.
      {std::string(30, 'a') + "\xF0\x9F\x98\x80", std::string(30, 'a')},
      {std::string(29, 'a') + "\xF0\x9F\x98\x80", std::string(29, 'a') + "\xF0\x9F\x98\x80"},
      {"bad\xFF"
       "byte",
       "bad\xEF\xBF\xBD"
       "byte"},  // malformed UTF-8 becomes U+FFFD
      {"cut\xE5\xAD", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    LogFont f;
    f.SetFaceName(c.in);
    EXPECT_EQ(f.FaceName(), c.out) << c.in;
  }
  // A stored name with no terminating zero uses all 32 units; a lone surrogate reads as U+FFFD.
  LogFont f;
  // All 32 units are set, with no zero anywhere.
  f.faceName.fill(u'z');
  EXPECT_EQ(f.FaceName(), std::string(32, 'z'));
  f.faceName[0] = 0xD800;
  EXPECT_EQ(f.FaceName().substr(0, 4), "\xEF\xBF\xBDz");
}

}  // namespace
