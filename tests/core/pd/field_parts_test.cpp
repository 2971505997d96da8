/*
 * Checks how a captured record is split into a tree of selectable parts, and how each part's
 * selector maps back to a span of bits. Flatten and Tree render the tree from BuildPacketParts as
 * indented text lines, with each selector in eight hex digits. One vector comparison then checks
 * text, nesting, selectors and the expanded flag at once. PartSelectorRange turns a selector into
 * a start bit, a bit count and a flag for reading from the reassembled block, which is the form
 * GetFieldRows takes. InitialPartSelector picks the part that starts selected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"
#include "tests/core/pd/field_test_packets.h"

namespace qv {
namespace {

using test::Header;

// The tree as indented lines with selectors.
void Flatten(const std::vector<PacketPart>& parts, int depth, std::vector<std::string>& out) {
  for (const PacketPart& p : parts) {
    char sel[16];
    std::snprintf(sel, sizeof sel, "%08X", p.selector);
    // Indentation is two spaces per depth level, and a trailing " +" marks a part that starts
    // expanded, such as the packet line of a message with data objects.
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + p.text + " @" + sel +
                  (p.expanded ? " +" : ""));
    Flatten(p.children, depth + 1, out);
  }
}
std::vector<std::string> Tree(const CCCPacket& p) {
  std::vector<std::string> out;
  Flatten(BuildPacketParts(p), 0, out);
  return out;
}

TEST(PacketParts, TreeOfEachMessageKind) {
  struct Case {
    const char* what;
    std::unique_ptr<CCCPacket> packet;
    std::vector<std::string> tree;
  };
  std::vector<Case> cases;

  // Hard Reset has no header, so its tree is the packet line alone, not expanded, numbered by the
  // index set here.
  auto hardReset = std::make_unique<CCCPacket>();
  hardReset->type = kTypeHardReset;
  hardReset->index = 5;
  cases.push_back({"Hard Reset", std::move(hardReset), {"Packet #5 @01000000"}});

  // The SOP'_Debug record gets no child parts even though it holds a data object, and an index
  // left unset prints as -1.
  cases.push_back({"SOP'_Debug",
                   test::Message(kTypeSopPrimeDebug, Header(1, 1, 2), {0x0801912C}),
                   {"Packet #-1 @01000000"}});

  // Header(4, 7, 1) is 4 | 1<<6 | 7<<12 = 7044h. Data object k gets selector 04000000h plus k<<16,
  // counting from zero while the text counts from one.
  auto seven = test::Message(kTypeSop, Header(4, 7, 1), {1, 2, 3, 4, 5, 6, 0xDEADBEEF});
  seven->index = 3;
  cases.push_back({"seven data objects",
                   std::move(seven),
                   {"Packet #3 @01000000 +", "  Message Header=7044h @02000000",
                    "  Data Object [1] = 00000001h @04000000", "  Data Object [2] = 00000002h @04010000",
                    "  Data Object [3] = 00000003h @04020000", "  Data Object [4] = 00000004h @04030000",
                    "  Data Object [5] = 00000005h @04040000", "  Data Object [6] = 00000006h @04050000",
                    "  Data Object [7] = DEADBEEFh @04060000"}});

  // A Data Size of 0 gives the header and extended header only, with no Extended Data part. 9090h
  // is type 16 (10h), revision field 2 (80h), one data object (1000h) and the extended bit.
  cases.push_back({"extended, Data Size 0",
                   test::Extended(kTypeSop, 16, 0, {}),
                   {"Packet #-1 @01000000 +", "  Message Header=9090h @02000000",
                    "  Extended Message Header=0000h @08000000"}});

  std::vector<uint8_t> twenty(20);
  for (size_t k = 0; k < twenty.size(); ++k) twenty[k] = static_cast<uint8_t>(0xA0 + k);
  // The 20 bytes are listed 16 per line, and each line's selector is 10000000h plus its byte
  // offset, so the line at +010h is 10000010h.
  cases.push_back(
      {"extended data of 20 bytes",
       test::Extended(kTypeSopPrime, 7, 20, twenty),
       {"Packet #-1 @01000000 +", "  Message Header=E087h @02000000",
        "  Extended Message Header=0014h @08000000", "  Extended Data (20bytes) @10000000 +",
        "    +000h : A0A1A2A3A4A5A6A7A8A9AAABACADAEAFh @10000000", "    +010h : B0B1B2B3h @10000010"}});

  // The extended header announces 30 bytes with bit 15 set while the record holds 2. The chunk
  // shows its own 2 bytes, and the 30-byte block becomes a second top-level part at 20000000h.
  auto chunked =
      test::Extended(kTypeSop, 7, 0x8000 | 30, std::vector<uint8_t>(twenty.begin(), twenty.begin() + 2));
  test::AttachBlock(*chunked, std::vector<uint8_t>(30, 0x55), 2);
  cases.push_back({"chunk of a reassembled message: the announced size is more than the chunk holds",
                   std::move(chunked),
                   {"Packet #-1 @01000000 +", "  Message Header=9087h @02000000",
                    "  Extended Message Header=801Eh @08000000", "  Extended Data (2bytes) @10000000 +",
                    "    +000h : A0A1h @10000000", "Total Extended Data Block (30bytes) @20000000 +",
                    "  +000h : 55555555555555555555555555555555h @20000000",
                    "  +010h : 5555555555555555555555555555h @20000010"}});

  for (const Case& c : cases) EXPECT_EQ(Tree(*c.packet), c.tree) << c.what;
}

TEST(PacketParts, SelectorsTurnIntoBitRanges) {
  // The record has 4 + 26 = 30 bytes (240 bits), but its extended header announces 20 data bytes,
  // so Extended Data spans 160 bits from bit 32 rather than the record's 26 bytes. The 40-byte
  // block gives 320 bits.
  auto p = test::Extended(kTypeSop, 5, 20, std::vector<uint8_t>(26));
  test::AttachBlock(*p, std::vector<uint8_t>(40), 20);
  ASSERT_EQ(p->byteCount, 30);
  struct Case {
    uint32_t selector;
    int32_t start, count;
    bool fromBlock;
  };
  // Selector 0 means the whole record. A line selector inside Extended Data or the block (base +
  // 16) selects that whole area. Block data object 3 starts at 3 × 32 = 96 in the block, and
  // message data object 2 starts at 16 + 2 × 32 = 80.
  const Case cases[] = {
      {0, 0, 240, false},
      {kPartPacket, 0, 240, false},
      {kPartHeader, 0, 16, false},
      {kPartExtHeader, 16, 16, false},
      {kPartExtData, 32, 160, false},
      {kPartExtData + 16, 32, 160, false},
      {kPartBlock, 0, 320, true},
      {kPartBlock + 16, 0, 320, true},
      {PartBlockDataObject(3), 96, 32, true},
      {PartDataObject(2), 80, 32, false},
  };
  for (const Case& c : cases) {
    const PartRange r = PartSelectorRange(*p, c.selector);
    EXPECT_EQ(r.startBit, c.start) << std::hex << c.selector;
    EXPECT_EQ(r.bitCount, c.count) << std::hex << c.selector;
    EXPECT_EQ(r.fromBlock, c.fromBlock) << std::hex << c.selector;
  }
  p->byteCount = 2;  // Extended Data of a message too short to hold any
  // Ranges are cut to the record's byteCount, so with 2 bytes nothing past the header remains.
  EXPECT_EQ(PartSelectorRange(*p, kPartExtData).bitCount, 0);
}

TEST(PacketParts, InitialSelectionAndRowsOfMessagesWithoutHeaderLayout) {
  auto debug = test::Message(kTypeSopPrimeDebug, Header(1, 2, 2), {0x0801912C, 0x0002D12C});
  // A record without a header layout starts with selector 0, the whole record.
  EXPECT_EQ(InitialPartSelector(*debug), 0u);
  const PartRange whole = PartSelectorRange(*debug, InitialPartSelector(*debug));
  const auto rows = GetFieldRows(*debug, whole.startBit, whole.bitCount, whole.fromBlock);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().offset, "16..25");  // no header rows, yet the data objects are listed
  EXPECT_EQ(rows.back().name, "Fixed supply");

  auto reset = std::make_unique<CCCPacket>();
  reset->type = kTypeHardReset;
  EXPECT_EQ(InitialPartSelector(*reset), 0u);
  // Hard Reset yields no rows at all over its whole range.
  EXPECT_TRUE(GetFieldRows(*reset, 0, PartSelectorRange(*reset, 0).bitCount, false).empty());
  // A message with a header starts on kPartHeader instead.
  EXPECT_EQ(InitialPartSelector(*test::Message(kTypeSopDoublePrime, Header(3, 0, 1))), kPartHeader);
}

}  // namespace
}  // namespace qv
