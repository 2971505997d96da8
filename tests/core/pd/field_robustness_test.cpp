/*
 * Feeds the field decoder records that are empty, overlong or self-referencing, or whose
 * reassembled block is missing, oversized or placed at the end of its buffer, and checks that it
 * still returns rows or none. For each record, every selector in its part tree goes through
 * PartSelectorRange into GetFieldRows, along with fixed selectors the record may lack. Any row
 * that comes back must carry an offset and a length. The second test pins down the fallback: bytes
 * absent from a block decode as FFh, both in field rows and in the block's hex lines.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"
#include "tests/core/pd/field_test_packets.h"

namespace qv {
namespace {

using test::Header;

// The walk is pre-order, so a parent's selector precedes its children's.
void CollectSelectors(const std::vector<PacketPart>& parts, std::vector<uint32_t>& out) {
  for (const PacketPart& p : parts) {
    out.push_back(p.selector);
    CollectSelectors(p.children, out);
  }
}

std::string Row(const FieldRow& r) { return r.offset + "|" + r.name + "|" + r.value + "|" + r.description; }

// Every record the decoder can produce, and some it cannot, must give rows or no rows: never a crash, a
// read outside the record or its block (run under AddressSanitizer), or a loop without end.
TEST(FieldRobustness, MalformedRecordsGiveRowsOrNone) {
  std::vector<std::unique_ptr<CCCPacket>> packets;
  auto add = [&](std::unique_ptr<CCCPacket> p) { packets.push_back(std::move(p)); };

  add(test::Message(kTypeSop, Header(1, 0, 2)));  // no bytes at all
  packets.back()->byteCount = 0;
  for (uint32_t type :
       {uint32_t{kTypeNoOrderedSet}, uint32_t{kTypeUnknownOrderedSet}, uint32_t{kTypeHardReset}}) {
    // The non-SOP record types get a header of all ones and a buffer of FFh bytes, with byteCount
    // at the buffer's full size.
    auto p = test::Message(type, 0xFFFF);
    std::fill(p->data.begin(), p->data.end(), 0xFF);
    p->byteCount = qv::kPacketDataSize;
    add(std::move(p));
  }
  // Header(15, 7, 2) claims seven objects, the most the 3-bit count can hold.
  auto huge =
      test::Message(kTypeSop, Header(15, 7, 2), {0xFF01A041, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF});
  huge->byteCount = 100000;  // counts beyond the bytes
  add(std::move(huge));
  auto negative = test::Message(kTypeSopPrime, Header(15, 7, 1), {0xFF008041, 0x20000000});
  negative->byteCount = -4;
  add(std::move(negative));
  auto selfRequest = test::Message(kTypeSop, Header(2, 1, 2), {0x10000000});
  // The record points its sourceCapsRef at itself, so any lookup through that reference comes back
  // to the same record.
  selfRequest->sourceCapsRef = selfRequest.get();
  add(std::move(selfRequest));
  // Extended messages: no block, an oversized announced block inside the record, a block with an absurd size.
  add(test::Extended(kTypeSop, 9, 0x8000 | 511, {0x01, 0x02}));
  // This is an unchunked 511-byte announcement whose block pointer lands 4 bytes into the record's
  // own data. Its chunkTotal and chunkLength are both 511, more than the record holds.
  auto inRecord = test::Extended(kTypeSop, 13, 511, std::vector<uint8_t>(264, 0x41));
  inRecord->chunkBuffer = inRecord->data.data() + 4;
  inRecord->chunkTotal = 511;
  inRecord->chunkLength = 511;
  add(std::move(inRecord));
  auto absurd = test::Extended(kTypeSop, 17, 0x8000 | 40, std::vector<uint8_t>(26, 0x11));
  test::AttachBlock(*absurd, std::vector<uint8_t>(8, 0x22), 26);
  // chunkTotal lies far beyond the 8 real bytes of the block.
  absurd->chunkTotal = 0xFFFFFFFFu;
  add(std::move(absurd));
  auto endOfBuffer = test::Extended(kTypeSop, 10, 0x8000 | 40, std::vector<uint8_t>(26, 0x11));
  test::AttachBlock(*endOfBuffer, std::vector<uint8_t>(4, 0x22), 26);
  endOfBuffer->chunkBuffer += 4;  // at the very end of its buffer
  add(std::move(endOfBuffer));

  for (const auto& p : packets) {
    // PartDataObject(6) and PartBlockDataObject(200) may name objects a record lacks, and they
    // must still not break the decoder.
    std::vector<uint32_t> selectors = {0,
                                       kPartPacket,
                                       kPartHeader,
                                       kPartExtHeader,
                                       kPartExtData,
                                       kPartBlock,
                                       PartDataObject(6),
                                       PartBlockDataObject(200)};
    CollectSelectors(BuildPacketParts(*p), selectors);
    for (uint32_t selector : selectors) {
      const PartRange r = PartSelectorRange(*p, selector);
      for (const FieldRow& row : GetFieldRows(*p, r.startBit, r.bitCount, r.fromBlock)) {
        EXPECT_FALSE(row.offset.empty());
        EXPECT_FALSE(row.length.empty());
      }
    }
    for (bool fromBlock : {false, true}) {
      // The results are dropped. These calls only check that a negative start, a start near
      // INT32_MAX whose end would overflow, and a count of INT32_MAX all complete.
      GetFieldRows(*p, -64, 256, fromBlock);
      GetFieldRows(*p, INT32_MAX - 8, INT32_MAX, fromBlock);
      GetFieldRows(*p, 0, INT32_MAX, fromBlock);
    }
  }
}

TEST(FieldRobustness, AbsentOrShortBlockReadsAsOnes) {
  // Bit 15 in 0x8000 | 40 marks a chunked message, but no block is attached, so reading fromBlock
  // finds no bytes and each field shows FFh.
  auto request = test::Extended(kTypeSop, 8, 0x8000 | 40, std::vector<uint8_t>(26));
  const auto rows = GetFieldRows(*request, 0, 16, true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Row(rows[0]), "0..7|ProtocolVersion|FFh (255)|");
  EXPECT_EQ(rows[0].hex, "FF ");
  EXPECT_EQ(Row(rows[1]), "8..15|MessageType|FFh (255)|");

  auto caps = test::Extended(kTypeSop, 17, 0x8000 | 40, std::vector<uint8_t>(26));
  // Block data object 0 of a type-17 message with no block decodes as FFFFFFFFh: 28 reserved bits,
  // then 3 in bits 28..29 and 3 in bits 30..31, with only the last field carrying a description.
  const PartRange one = PartSelectorRange(*caps, PartBlockDataObject(0));
  std::vector<std::string> got;
  for (const FieldRow& r : GetFieldRows(*caps, one.startBit, one.bitCount, one.fromBlock))
    got.push_back(Row(r));
  const std::vector<std::string> expected = {"0..27|Reserved|FFFFFFFh (268435455)|",
                                             "28..29|Unknown APDO|3h (3)|",
                                             "30..31|Augmented Power Data Object (APDO)|3h (3)|"
                                             "Augmented Power Data Object (APDO)"};
  EXPECT_EQ(got, expected);

  // An unchunked message announcing more data than the record holds: its block ends with the record.
  std::vector<uint8_t> payload(264);
  for (size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<uint8_t>(k);
  // 300 bytes are announced and 264 are in the record. Offset 100h is the 17th line: its first 8
  // bytes are payload values 256..263 cut to a byte (00..07), and the rest reads FFh.
  auto longer = test::Extended(kTypeSop, 7, 300, payload);
  longer->chunkBuffer = longer->data.data() + 4;
  longer->chunkTotal = 300;
  longer->chunkLength = 300;
  const auto parts = BuildPacketParts(*longer);
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_GE(parts[1].children.size(), 17u);
  EXPECT_EQ(parts[1].children[16].text, "+100h : 0001020304050607FFFFFFFFFFFFFFFFh");
}

}  // namespace
}  // namespace qv
