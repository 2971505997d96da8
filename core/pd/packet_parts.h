#pragma once
// The parts of one message as the detail panes show them: a tree of items (packet, header, extended header,
// extended data and its hex rows, data objects, the reassembled extended block) and the part selector each
// item carries, which turns into the bit range the field list shows. Shared by the GUI panes and the CLI.
#include <cstdint>
#include <string>
#include <vector>

#include "core/capture/capture_records.h"

namespace qv {

// Part selectors (tree item data).
constexpr uint32_t kPartPacket = 0x01000000;
constexpr uint32_t kPartHeader = 0x02000000;
constexpr uint32_t kPartDataObject = 0x04000000;  // + (i << 16): data object i
constexpr uint32_t kPartExtHeader = 0x08000000;
constexpr uint32_t kPartExtData = 0x10000000;  // + byte offset for its hex rows
constexpr uint32_t kPartBlock =
    0x20000000;  // + byte offset for its hex rows, or + kPartDataObject + (i << 16)

constexpr uint32_t PartDataObject(int i) { return kPartDataObject + (static_cast<uint32_t>(i) << 16); }
constexpr uint32_t PartBlockDataObject(int i) { return kPartBlock + PartDataObject(i); }

struct PartRange {
  int32_t startBit = 0;
  int32_t bitCount = 0;
  bool fromBlock = false;  // read from the reassembled extended block instead of the message bytes
};

// The bit range a selector lists. 0 (nothing selected) and unknown selectors list the whole message.
PartRange PartSelectorRange(const CCCPacket& packet, uint32_t selector);

struct PacketPart {
  std::string text;
  uint32_t selector = 0;
  bool expanded = false;
  std::vector<PacketPart> children;
};

// The data objects the tree lists, without its texts: the message's own (PartDataObject(i) for i below
// `messageObjects`) and, when the tree has the reassembled block's item, the block's (PartBlockDataObject(i)
// for i below `blockObjects` when `blockAsObjects`, else the block shows as hex rows).
struct ListedObjects {
  int messageObjects = 0;
  bool hasBlock = false;
  bool blockAsObjects = false;
  int blockObjects = 0;
};
ListedObjects ListPacketObjects(const CCCPacket& packet);

// The top-level items of the tree: "Packet #%d" with its children, then the reassembled block when there is
// one.
std::vector<PacketPart> BuildPacketParts(const CCCPacket& packet);
// The selector chosen when a message is first shown: the header for SOP, SOP' and SOP'', else none (0).
uint32_t InitialPartSelector(const CCCPacket& packet);

}  // namespace qv
