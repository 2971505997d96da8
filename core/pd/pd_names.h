#pragma once
// Message header fields and the name tables of the message list: ordered sets, message types (control, data,
// extended) and specification revisions. The simple predicates (IsExtended, IsDataMessage, IsControlMessage,
// IsReset, GetMessageType) are members of CCCPacket.
#include <cstdint>
#include <string>

#include "core/capture/capture_records.h"
#include "core/util/little_endian.h"

namespace qv {

// Message header (data bytes 0-1).
inline int GetMessageId(const CCCPacket& p) { return (p.Header() >> 9) & 7; }
inline int GetSpecRevision(const CCCPacket& p) { return (p.Header() >> 6) & 3; }
inline int GetPowerRoleBit(const CCCPacket& p) { return (p.Header() >> 8) & 1; }  // cable plug for SOP'/SOP''
inline int GetDataRoleBit(const CCCPacket& p) { return (p.Header() >> 5) & 1; }
inline int GetExtendedBit(const CCCPacket& p) { return (p.Header() >> 15) & 1; }

// Extended message header (data bytes 2-3).
inline int GetExtChunked(const CCCPacket& p) { return (p.ExtHeader() >> 15) & 1; }
inline int GetExtChunkNumber(const CCCPacket& p) { return (p.ExtHeader() >> 11) & 0xF; }
inline int GetExtRequestChunk(const CCCPacket& p) { return (p.ExtHeader() >> 10) & 1; }
inline int GetExtDataSize(const CCCPacket& p) { return p.ExtHeader() & 0x1FF; }

// Data object i (0-based): 32-bit little-endian at byte 2 + 4i; 0 past the end of the data array.
inline uint32_t GetDataObject(const CCCPacket& p, int i) {
  if (i < 0 || 2 + 4 * i + 4 > kPacketDataSize) return 0;
  return p.data.U32(2 + 4 * static_cast<size_t>(i));
}

// Ordered-set name of the OS column: "SOP", "SOP'", "SOP''", "Hard Reset", "Cable Reset", else "Invalid".
// The kind of a power data object, from its supply-type bits (31..30) and, for augmented ones, 29..28.
enum class PdoKind { kFixed, kBattery, kVariable, kSprPps, kEprAvs, kSprAvs, kUnknownApdo };
inline PdoKind ClassifyPdo(uint32_t pdo) {
  switch (pdo >> 30) {
    case 0:
      return PdoKind::kFixed;
    case 1:
      return PdoKind::kBattery;
    case 2:
      return PdoKind::kVariable;
    default: {
      constexpr PdoKind kAugmented[4] = {PdoKind::kSprPps, PdoKind::kEprAvs, PdoKind::kSprAvs,
                                         PdoKind::kUnknownApdo};
      return kAugmented[(pdo >> 28) & 3];
    }
  }
}

const char* GetOrderedSetName(uint32_t type);

// Table lookups; null when the type has no entry. `revision` is the header's revision field (0-3).
const char* GetControlMessageName(int t, int revision);
const char* GetDataMessageName(int t);
const char* GetExtendedMessageName(int t);

// The Type column text: "Hard Reset", "Cable Reset", "(Unknown OS)", a table name or "Unknown(%d)".
std::string GetMessageTypeName(const CCCPacket& p);
void AppendMessageTypeName(std::string& out, const CCCPacket& p);

// "1.0", "2.0", "3.0", "Rsv(3)" for SOP-family messages, "" otherwise.
std::string GetRevisionText(const CCCPacket& p);

}  // namespace qv
