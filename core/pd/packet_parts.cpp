/*
 * Builds the detail tree for one captured message and turns each tree item's selector back into a
 * bit range for the field list. BuildPacketParts asks ListPacketObjects which data objects to
 * list, so the tree and any other caller agree on the counts. Each item stores a selector made
 * from the header's constants, and PartSelectorRange decodes it into a start bit, a length and a
 * flag that says whether the bits come from the message bytes or from the reassembled block.
 * InitialPartSelector picks the header item when the packet carries one.
 */
#include "core/pd/packet_parts.h"

#include <algorithm>
#include <cstdint>

#include "core/pd/field_bits.h"
#include "core/util/pd_vocabulary.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

// The Data Size field has 9 bits: no real block is longer. Bounds the tree of a damaged record.
constexpr uint32_t kMaxBlockBytes = 511;

// A negative length becomes 0 and a length too large for int32 stops at INT32_MAX, so it never
// wraps.
int32_t ClampBits(int64_t bits) { return static_cast<int32_t>(std::clamp<int64_t>(bits, 0, INT32_MAX)); }

// The object index sits in bits 16 to 25: PartDataObject(3) is 0x04030000, which gives 3.
int ObjectIndex(uint32_t selector) { return static_cast<int>((selector >> 16) & 0x3FF); }

bool CarriesHeader(const CCCPacket& p) {
  return p.type == kTypeSop || p.type == kTypeSopPrime || p.type == kTypeSopDoublePrime;
}

// The low 9 bits of the extended header are the Data Size.
int ExtDataSize(const CCCPacket& p) { return p.ExtHeader() & 0x1FF; }

// The bytes of the reassembled block the tree lists.
int ListedBlockBytes(const CCCPacket& p) { return static_cast<int>(std::min(p.chunkTotal, kMaxBlockBytes)); }

// Rows of 16 bytes: "+%03Xh : " with the offset, the bytes as "%02X" without separators, then "h".
void AddHexRows(PacketPart& parent, const CFieldBitSource& src, int64_t firstByte, int count,
                uint32_t selector) {
  // With count 20 this makes two rows: offset 0 holds 16 bytes and offset 16 holds 4.
  for (int offset = 0; offset < count; offset += 16) {
    PacketPart row;
    row.text = Format("+%03Xh : ", offset);
    const int n = std::min(16, count - offset);
    for (int k = 0; k < n; ++k) AppendFormat(row.text, "%02X", src.Byte(firstByte + offset + k));
    row.text += "h";
    // Offsets stay below 0x200 because a block is capped at 511 bytes and Data Size has 9 bits.
    // They never reach the index bits that start at bit 16.
    row.selector = selector + static_cast<uint32_t>(offset);
    parent.children.push_back(std::move(row));
  }
}

}  // namespace

// Block data objects carry both kPartBlock and kPartDataObject, so the block test must come before
// the plain data-object test. Hex-row selectors still match their parent flag and list the
// parent's whole range.
PartRange PartSelectorRange(const CCCPacket& packet, uint32_t selector) {
  const int64_t messageBits = static_cast<int64_t>(packet.byteCount) * 8;
  if (selector & kPartPacket) return {0, ClampBits(messageBits), false};
  if (selector & kPartHeader) return {0, 16, false};
  if (selector & kPartExtHeader) return {16, 16, false};
  // Extended data starts at bit 32, after the two header words, and is cut to the bytes present.
  // With size 26 and byteCount 20 it gives min(208, 128) = 128 bits. When byteCount is below 4 the
  // length clamps to 0.
  if (selector & kPartExtData)
    return {32, ClampBits(std::min<int64_t>(static_cast<int64_t>(ExtDataSize(packet)) * 8, messageBits - 32)),
            false};
  if (selector & kPartBlock) {
    // Block objects count from the block's start, so object 2 begins at bit 64.
    if (selector & kPartDataObject) return {32 * ObjectIndex(selector), 32, true};
    return {0, ClampBits(static_cast<int64_t>(packet.chunkTotal) * 8), true};
  }
  // Message objects follow the 16-bit header, so object 0 begins at bit 16.
  if (selector & kPartDataObject) return {16 + 32 * ObjectIndex(selector), 32, false};
  return {0, ClampBits(messageBits), false};
}

ListedObjects ListPacketObjects(const CCCPacket& packet) {
  ListedObjects listed;
  if (!CarriesHeader(packet)) return listed;
  // Extended messages list no message objects; their payload shows as extended data instead.
  if (!packet.IsExtended()) listed.messageObjects = packet.NumDataObjects();
  listed.hasBlock = packet.chunkBuffer && packet.chunkTotal != 0;
  const int type = packet.GetMessageType();
  listed.blockAsObjects =
      listed.hasBlock && (type == kExtEprSourceCapabilities || type == kExtEprSinkCapabilities);
  // A chunkTotal of 26 gives 6 objects, and the 2 trailing bytes are not listed.
  if (listed.blockAsObjects) listed.blockObjects = ListedBlockBytes(packet) / 4;
  return listed;
}

std::vector<PacketPart> BuildPacketParts(const CCCPacket& packet) {
  const ListedObjects objects = ListPacketObjects(packet);
  std::vector<PacketPart> top;
  PacketPart root;
  root.text = Format("Packet #%d", packet.index);
  root.selector = kPartPacket;
  if (CarriesHeader(packet)) {
    const CFieldBitSource message = CFieldBitSource::ForMessage(packet);
    root.expanded = true;  // the header item is made visible
    root.children.push_back({Format("Message Header=%04Xh", packet.Header()), kPartHeader, false, {}});
    if (packet.IsExtended()) {
      root.children.push_back(
          {Format("Extended Message Header=%04Xh", packet.ExtHeader()), kPartExtHeader, false, {}});
      const int size = ExtDataSize(packet);
      // n counts only the bytes present after the 4 header bytes: size 26 with byteCount 20 gives
      // 16, and the label shows 16.
      const int n = packet.byteCount < 4 ? 0 : std::min(size, packet.byteCount - 4);
      if (size != 0) {
        PacketPart data{Format("Extended Data (%dbytes)", n), kPartExtData, true, {}};
        AddHexRows(data, message, 4, n, kPartExtData);
        root.children.push_back(std::move(data));
      }
    }
    for (int i = 0; i < objects.messageObjects; ++i)
      root.children.push_back(
          {Format("Data Object [%d] = %08Xh", i + 1, message.Word(2 + 4 * i)), PartDataObject(i), false, {}});
  }
  top.push_back(std::move(root));

  if (objects.hasBlock) {
    const CFieldBitSource block = CFieldBitSource::ForBlock(packet);
    // The label gives the full chunkTotal, even though the rows stop at 511 bytes.
    PacketPart total{Format("Total Extended Data Block (%dbytes)", static_cast<int>(packet.chunkTotal)),
                     kPartBlock,
                     true,
                     {}};
    if (objects.blockAsObjects) {
      for (int i = 0; i < objects.blockObjects; ++i)
        total.children.push_back({Format("Data Object [%d] = %08Xh", i + 1, block.Word(4 * i)),
                                  PartBlockDataObject(i),
                                  false,
                                  {}});
    } else {
      AddHexRows(total, block, 0, ListedBlockBytes(packet), kPartBlock);
    }
    top.push_back(std::move(total));
  }
  return top;
}

uint32_t InitialPartSelector(const CCCPacket& packet) { return CarriesHeader(packet) ? kPartHeader : 0; }

}  // namespace qv
