/*
 * Pins down the text of the field rows that GetFieldRows produces for a span of bits: offset,
 * length, name, value, description, hex bytes and ASCII. Joined and OffsetsAndNames flatten rows
 * into strings so whole row lists compare in one step. The tests build records with the shared
 * test helpers, sometimes attaching a reassembled block. Where a part is meant, they turn its
 * selector into a range with PartSelectorRange. They check header fields, data objects, long byte
 * fields cut into 128-bit rows, value tables through DescribeValue, message type names and VDM
 * command names.
 */
#include "core/pd/field_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pd/layout_catalogue.h"
#include "core/pd/packet_parts.h"
#include "tests/core/pd/field_test_packets.h"

namespace qv {
namespace {

using test::Header;

// Every column is joined with |, so an empty column shows as ||.
std::string Joined(const FieldRow& r) {
  return r.offset + "|" + r.length + "|" + r.name + "|" + r.value + "|" + r.description + "|" + r.hex + "|" +
         r.ascii;
}
std::vector<std::string> OffsetsAndNames(const std::vector<FieldRow>& rows) {
  std::vector<std::string> out;
  for (const FieldRow& r : rows) out.push_back(r.offset + " " + r.name);
  return out;
}

// PDOs of a revision 3.x source: 5 V, 9 V, 12 V and 15 V at 3 A.
constexpr uint32_t kPdo5V = 0x0A01912C, kPdo9V = 0x0002D12C, kPdo12V = 0x0003C12C, kPdo15V = 0x0004B12C;

TEST(FieldRows, SourceCapabilitiesWholeMessageShowsHeaderObjectsThenLastPdoLowestFieldFirst) {
  // Header(1, 4, 2) with the source and DFP bits gives type 1, four objects and revision field 2.
  auto p = test::Message(kTypeSop, Header(1, 4, 2, test::kSourceBit | test::kDfpBit),
                         {kPdo5V, kPdo9V, kPdo12V, kPdo15V});
  // byteCount × 8 = (2 + 4 × 4) × 8 = 144 bits, the whole message.
  const auto rows = GetFieldRows(*p, 0, p->byteCount * 8, false);
  // Over the whole message, the first three objects appear as single 32-bit rows, and only the
  // last one is split into fields, lowest bit first. Its fields start at 16 + 3 × 32 = 112.
  const std::vector<std::string> expected = {
      "0..4 Message Type",
      "5 Port Data Role",
      "6..7 Specification Revision",
      "8 Port Power Role",
      "9..11 MessageID",
      "12..14 Number of Data Objects",
      "15 Extended",
      "16..47 Data Object #1",
      "48..79 Data Object #2",
      "80..111 Data Object #3",
      "112..121 Maximum Current in 10mA units",
      "122..131 Voltage in 50mV units",
      "132..133 Peak Current",
      "134 Reserved",
      "135 EPR Mode Capable",
      "136 Unchunked Extended Messages Supported",
      "137 Dual-Role Data",
      "138 USB Communications Capable",
      "139 Unconstrained Powered",
      "140 USB Suspend Supported",
      "141 Dual-Role Power",
      "142..143 Fixed supply",
  };
  EXPECT_EQ(OffsetsAndNames(rows), expected);
  ASSERT_EQ(rows.size(), expected.size());
  // The value forms: 5 bits, 1 bit, 32 bits of a field no longer than 32, 10 bits.
  EXPECT_EQ(Joined(rows[0]), "0..4|5|Message Type|01h (1)|Source_Capabilities|01 |.");
  EXPECT_EQ(Joined(rows[1]), "5|1|Port Data Role|1h (1)|DFP|01 |.");
  EXPECT_EQ(Joined(rows[6]), "15|1|Extended|0h (0)|Control or Data Message|00 |.");
  // Hex lists the bytes in record order, so 0A01912Ch shows as 2C 91 01 0A. ASCII prints 2Ch as a
  // comma and the other bytes as dots.
  EXPECT_EQ(Joined(rows[7]), "16..47|32|Data Object #1|0A01912Ch (167874860)||2C 91 01 0A |,...");
  // 12Ch = 300, and 300 × 10 mA gives 3000 mA. In the 15 V object, bits 10..19 also hold 300, and
  // 300 × 50 mV gives 15000 mV.
  EXPECT_EQ(Joined(rows[10]), "112..121|10|Maximum Current in 10mA units|12Ch (300)|3000 [mA]|2C 01 |,.");
  EXPECT_EQ(Joined(rows[11]), "122..131|10|Voltage in 50mV units|12Ch (300)|15000 [mV]|2C 01 |,.");
  EXPECT_EQ(Joined(rows[21]), "142..143|2|Fixed supply|0h (0)|Fixed supply (Vmin=Vmax)|00 |.");
}

TEST(FieldRows, OneDataObjectStartsAtOffsetZeroWithItsLowestField) {
  auto p = test::Message(kTypeSop, Header(1, 4, 2), {kPdo5V, kPdo9V, kPdo12V, kPdo15V});
  for (int i = 0; i < 4; ++i) {
    // With a single object selected, offsets count from the object's first bit, so every object
    // has twelve fields from 0..9 to 30..31.
    const PartRange range = PartSelectorRange(*p, PartDataObject(i));
    const auto rows = GetFieldRows(*p, range.startBit, range.bitCount, range.fromBlock);
    ASSERT_EQ(rows.size(), 12u) << "object " << i;
    EXPECT_EQ(rows.front().offset, "0..9");
    EXPECT_EQ(rows.front().name, "Maximum Current in 10mA units");
    EXPECT_EQ(rows.back().offset, "30..31");
  }
  // Bits 48..79 are object #2 (9 V): 0x0002D12C >> 10 = 180, and 180 × 50 mV gives 9000 mV.
  const auto rows = GetFieldRows(*p, 48, 32, false);
  EXPECT_EQ(rows[1].description, "9000 [mV]");
}

TEST(FieldRows, LongFieldIsCutIntoRowsOf128BitsNamedByByteSpan) {
  // An unchunked Country_Info whose 264 data bytes fill the message; its data is described from the block.
  std::vector<uint8_t> payload(264);
  for (size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<uint8_t>(k);
  auto p = test::Extended(kTypeSop, 13, 264, payload);
  // The block pointer is aimed at the record's own data after the 4 header bytes, so the block is
  // the message's data, with total and length 264.
  p->chunkBuffer = p->data.data() + 4;
  p->chunkTotal = 264;
  p->chunkLength = 264;

  struct Case {
    int32_t start, count;
    std::vector<std::string> lastRows;  // offset|length|name|value of the last rows
  };
  const Case cases[] = {
      // The whole message: 2080 bits in 17 rows; the last row of 32 bits keeps the long-field forms.
      {0,
       p->byteCount * 8,
       {"1952..2079|128|Extended Data[240..255]|F3F2F1F0h - F7F6F5F4h - FBFAF9F8h - FFFEFDFCh",
        "2080..2111|32|Extended Data[256..259]|03020100h"}},
      // Cut by the range to 200 bits: the last piece of the last row is 8 bits wide.
      {0, 232, {"160..231|72|Extended Data[16..24]|13121110h - 17161514h - 18h (24)"}},
  };
  for (const Case& c : cases) {
    const auto rows = GetFieldRows(*p, c.start, c.count, false);
    ASSERT_GE(rows.size(), c.lastRows.size());
    for (size_t k = 0; k < c.lastRows.size(); ++k) {
      // Rows are indexed from the end, so only the last rows are compared however many rows
      // precede them.
      const FieldRow& r = rows[rows.size() - c.lastRows.size() + k];
      EXPECT_EQ(r.offset + "|" + r.length + "|" + r.name + "|" + r.value, c.lastRows[k]) << c.count;
    }
    const FieldRow* first = nullptr;
    // The first row named Extended Data[ holds the first 16 data bytes in both cases.
    for (const FieldRow& r : rows)
      if (r.name.rfind("Extended Data[", 0) == 0 && !first) first = &r;
    ASSERT_NE(first, nullptr);
    // Bytes 00..0F read as four little-endian words, 03020100h to 0F0E0D0Ch. The description is
    // empty, and each non-printable byte shows as a dot.
    EXPECT_EQ(Joined(*first),
              "32..159|128|Extended Data[0..15]|03020100h - 07060504h - 0B0A0908h - 0F0E0D0Ch||"
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F |................");
  }
}

TEST(FieldRows, DescribeValueJoinsEveryMatchingEntry) {
  using catalogue::ValueTableById;
  // Every matching entry adds its text. The first entry has zero in both leading fields, so it
  // matches any value and prints value × 50 through %d: 101 gives 5050 [mV]. 101 is 65h, with bits
  // 0 and 2 set, adding A and C; 100 is 64h, with only bit 2 set, adding C.
  constexpr ValueEntry kMixed[] = {{0, 0, "%d [mV]", 50}, {0x1, 0x1, "A", 1}, {0x4, 0x4, "C", 1}};
  const ValueTable mixed{0, kMixed};
  struct Case {
    const ValueTable* table;
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {&mixed, 101, "5050 [mV], A, C"},
      {&mixed, 100, "5000 [mV], C"},
      {ValueTableById(88), 0, "Pin Assignments are not supported"},
      {ValueTableById(88), 0x05, "Pin Assignment A, Pin Assignment C"},
      {ValueTableById(26), 65535, "Battery's SoC unknown, Battery's SoC 6553500 [mWH] increments"},
      {ValueTableById(113), 0, "25% IoC (default)"},
      {ValueTableById(133), 5, "50 [%]"},
      {ValueTableById(123), 1, "USB Type-C Authentication  Protocol Version 1.0"},
      {ValueTableById(131), 255,
       "The Source does not support this filed., Source's output current is 12750 [mA]."},
      {ValueTableById(7), 2, ""},
      {nullptr, 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeValue(c.table, c.value), c.text) << c.value;
}

TEST(FieldRows, MessageTypeNamesFollowTheMessageClass) {
  struct Case {
    uint32_t type;
    uint16_t header;
    const char* name;
  };
  // The name depends on the header. A NumDO of 0 picks the control names, a nonzero NumDO the data
  // names, and the extended bit the extended names. The revision field then picks within a class:
  // control type 5 is Ping under field 1, while data type 5 has no name under field 1.
  const Case cases[] = {
      {kTypeSop, Header(5, 0, 1), "Ping"},
      {kTypeSop, Header(5, 0, 2), "Ping (Depricated)"},
      {kTypeSop, Header(24, 0, 2), "Get_Revision"},
      {kTypeSop, Header(5, 1, 1), ""},  // Battery_Status is not a revision 2.0 name
      {kTypeSop, Header(5, 1, 2), "Battery_Status"},
      {kTypeSopPrime, Header(8, 1, 2, test::kExtendedBit), "Security_Request"},
      {kTypeSopDoublePrime, Header(3, 0, 0), "Accept"},
  };
  for (const Case& c : cases) {
    auto p = test::Message(c.type, c.header);
    const auto rows = GetFieldRows(*p, 0, 16, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].name, "Message Type");
    EXPECT_EQ(rows[0].description, c.name) << std::hex << c.header;
  }
}

TEST(FieldRows, ChunkedSecurityRequestInBlockMode) {
  // Chunk 0 of a 36-byte CHALLENGE request; the block holds the whole reassembled request.
  std::vector<uint8_t> block = {0x01, 0x83, 0x02, 0x00};
  // The block is 01 83 02 00 followed by 32 letters cycling from A to Z, so the first 16 nonce
  // bytes read ABCDEFGHIJKLMNOP.
  for (int k = 0; k < 32; ++k) block.push_back(static_cast<uint8_t>(0x41 + k % 26));
  // The record holds only the first 26 bytes, and 0x8000 | 36 announces the 36-byte whole.
  auto p = test::Extended(kTypeSop, 8, 0x8000 | 36, std::vector<uint8_t>(block.begin(), block.begin() + 26));
  test::AttachBlock(*p, block, 26);

  const PartRange range = PartSelectorRange(*p, kPartBlock);
  EXPECT_TRUE(range.fromBlock);
  const auto rows = GetFieldRows(*p, range.startBit, range.bitCount, range.fromBlock);
  const std::vector<std::string> names = {"0..7 ProtocolVersion", "8..15 MessageType",
                                          "16..23 Param1",        "24..31 Param2",
                                          "32..159 Nonce[0..15]", "160..287 Nonce[16..31]"};
  EXPECT_EQ(OffsetsAndNames(rows), names);
  ASSERT_EQ(rows.size(), names.size());
  EXPECT_EQ(rows[0].description, "USB Type-C Authentication  Protocol Version 1.0");
  EXPECT_EQ(rows[1].description, "CHALLENGE");
  EXPECT_EQ(rows[2].description,
            "Slot number of the recipient's Certificate Chain that will be used for Authentication.");
  EXPECT_EQ(rows[4].ascii, "ABCDEFGHIJKLMNOP");

  // In the message bytes the header layout covers the data; the request blocks are not repeated there.
  const auto messageRows = GetFieldRows(*p, 0, p->byteCount * 8, false);
  for (const FieldRow& r : messageRows) EXPECT_NE(r.name, "ProtocolVersion");
}

TEST(FieldRows, VdmCommandNamesDependOnTheSvidOfEachMessage) {
  struct Case {
    uint32_t svid;
    int command;
    const char* description;
  };
  // The DisplayPort names must not stay behind for the next message.
  const Case cases[] = {{0xFF01, 16, "DisplayPort Status Update"}, {0x1234, 16, ""},
                        {0xFF01, 17, "DisplayPort Configure"},     {0xFF00, 17, ""},
                        {0x1234, 1, "Discover Identity"},          {0xFF01, 16, "DisplayPort Status Update"}};
  for (const Case& c : cases) {
    // Bits 31..16 carry the SVID, bits 15 and 13 are set, and the command sits in the low bits.
    // Only the rows of the first object (bits 16..47) are read.
    const uint32_t vdmHeader = (c.svid << 16) | 0x8000 | (1u << 13) | static_cast<uint32_t>(c.command);
    auto p = test::Message(kTypeSop, Header(15, 2, 2), {vdmHeader, 0x00000001});
    const auto rows = GetFieldRows(*p, 16, 32, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].name, "Command");
    EXPECT_EQ(rows[0].description, c.description) << std::hex << c.svid << " " << c.command;
  }
  // After the runs above, table 44 still has no name for 16, so the DisplayPort names are not left
  // in the shared table.
  EXPECT_EQ(DescribeValue(catalogue::ValueTableById(44), 16), "");
}

TEST(FieldRows, EprSourceCapabilitiesBlock) {
  // The ten words are 5 V, 9 V and 15 V, then 400 × 50 mV = 20 V at 300 × 10 mA, three empty
  // words, 28 V and 48 V at 1F4h = 500 × 10 mA, and last an object with 3 in its top two bits.
  const uint32_t pdos[] = {
      kPdo5V,    kPdo9V, kPdo15V, 0x12C | (400u << 10), 0, 0, 0, 0x1F4 | (560u << 10), 0x1F4 | (960u << 10),
      0xD3C096F0};
  std::vector<uint8_t> block;
  for (uint32_t w : pdos)
    for (int k = 0; k < 4; ++k) block.push_back(static_cast<uint8_t>(w >> (8 * k)));
  // Only the first 26 bytes are in the record, and the 40-byte block is attached with chunk length
  // 26.
  auto p = test::Extended(kTypeSop, 17, 0x8000 | 40, std::vector<uint8_t>(block.begin(), block.begin() + 26));
  test::AttachBlock(*p, block, 26);

  const auto parts = BuildPacketParts(*p);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].text, "Total Extended Data Block (40bytes)");
  ASSERT_EQ(parts[1].children.size(), 10u);
  EXPECT_EQ(parts[1].children[9].text, "Data Object [10] = D3C096F0h");
  EXPECT_EQ(parts[1].children[9].selector, PartBlockDataObject(9));

  const PartRange one = PartSelectorRange(*p, PartBlockDataObject(9));
  const auto rows = GetFieldRows(*p, one.startBit, one.bitCount, one.fromBlock);
  // D3C096F0h splits as follows: F0h = 240 W, 96h = 150 × 100 mV, bit 16 clear, bits 17..25 = 1E0h
  // = 480 × 100 mV, bits 26..27 zero, then 1 and 3 in the top bit pairs. The 9-bit field spans two
  // bytes, shown as E0 01.
  const std::vector<std::string> expected = {
      "0..7|8|PDP in 1W increments|F0h (240)|240 [W]|F0 |.",
      "8..15|8|Minimum Voltage in 100mV increments|96h (150)|15000 [mV]|96 |.",
      "16|1|Reserved|0h (0)||00 |.",
      "17..25|9|Maximum Voltage in 100mV increments|1E0h (480)|48000 [mV]|E0 01 |..",
      "26..27|2|Peak Current|0h (0)||00 |.",
      "28..29|2|EPR Adjustable Voltage Supply|1h (1)|EPR Adjustable Voltage Supply|01 |.",
      "30..31|2|Augmented Power Data Object (APDO)|3h (3)|Augmented Power Data Object (APDO)|03 |.",
  };
  std::vector<std::string> got;
  for (const FieldRow& r : rows) got.push_back(Joined(r));
  EXPECT_EQ(got, expected);

  const PartRange whole = PartSelectorRange(*p, kPartBlock);
  const auto all = GetFieldRows(*p, whole.startBit, whole.bitCount, whole.fromBlock);
  int fixedSupplies = 0;
  for (const FieldRow& r : all) fixedSupplies += r.name == "Fixed supply";
  EXPECT_EQ(fixedSupplies, 9);  // nine fixed objects, the empty ones included
  // The block ends at 10 × 32 = 320 bits, so the last field covers 318..319.
  EXPECT_EQ(all.back().offset, "318..319");
  // Bits 256..287 of the block are object 8, whose 960 × 50 mV gives 48000 mV.
  const auto eprFixed = GetFieldRows(*p, 32 * 8, 32, true);
  EXPECT_EQ(eprFixed[1].description, "48000 [mV]");
}

}  // namespace
}  // namespace qv
