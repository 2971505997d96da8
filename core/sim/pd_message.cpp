/*
 * Builds PD message bytes and data objects as plain bit packing. Headers and data objects are
 * written low byte first, and extended payloads are padded to whole 4-byte objects. Chunking cuts
 * extended data into 26-byte slices, each carrying the full data size in its extended header. Each
 * PDO or RDO divides its values into the field's units and masks them to the field width, so an
 * out-of-range value silently loses its high bits.
 */
#include "core/sim/pd_message.h"

#include <algorithm>

namespace qv::sim {

namespace {
void PutHeader(PdMessage& m, uint16_t header) {
  m.bytes.push_back(static_cast<uint8_t>(header));
  m.bytes.push_back(static_cast<uint8_t>(header >> 8));
}
constexpr int kMaxChunkBytes = 26;
}  // namespace

// The layout is type in bits 0-4, data role 5, spec rev 6-7, power role 8, message ID 9-11, object
// count 12-14 and extended 15. For example, type 1, rev 2, Source, ID 3 and 2 objects give 0x2781.
uint16_t PdHeader(int type, const HeaderBits& h, int dataObjects, bool extended) {
  uint32_t v = static_cast<uint32_t>(type & 0x1F) | (h.dataRole ? 1u << 5 : 0u) |
               (static_cast<uint32_t>(h.specRev & 3) << 6) | (h.powerRole ? 1u << 8 : 0u) |
               (static_cast<uint32_t>(h.messageId & 7) << 9) |
               (static_cast<uint32_t>(dataObjects & 7) << 12) | (extended ? 1u << 15 : 0u);
  return static_cast<uint16_t>(v);
}

PdMessage ControlMessage(OrderedSet os, int type, const HeaderBits& h) {
  PdMessage m;
  m.orderedSet = os;
  PutHeader(m, PdHeader(type, h, 0, false));
  return m;
}

// Each data object is appended low byte first after the header.
PdMessage DataMessage(OrderedSet os, int type, const HeaderBits& h, const std::vector<uint32_t>& objects) {
  PdMessage m;
  m.orderedSet = os;
  PutHeader(m, PdHeader(type, h, static_cast<int>(objects.size()), false));
  for (uint32_t o : objects)
    for (int k = 0; k < 4; ++k) m.bytes.push_back(static_cast<uint8_t>(o >> (8 * k)));
  return m;
}

// Data size goes in bits 0-8, request-chunk in bit 10, chunk number in 11-14 and chunked in 15.
uint16_t ExtendedHeader(int dataSize, bool chunked, int chunkNumber, bool requestChunk) {
  return static_cast<uint16_t>((dataSize & 0x1FF) | (requestChunk ? 1u << 10 : 0u) |
                               (static_cast<uint32_t>(chunkNumber & 0xF) << 11) | (chunked ? 1u << 15 : 0u));
}

// The object count includes the 2-byte extended header. 26 data bytes give (2+26+3)/4 = 7 objects
// (30 bytes, exactly filled), while 5 bytes give 2 objects and 3 trailing zero bytes.
PdMessage ExtendedMessage(OrderedSet os, int type, const HeaderBits& h, uint16_t extHeader,
                          const std::vector<uint8_t>& data) {
  PdMessage m;
  m.orderedSet = os;
  int objects = static_cast<int>((2 + data.size() + 3) / 4);
  uint16_t header = PdHeader(type, h, objects, true);
  m.bytes.assign(2 + static_cast<size_t>(objects) * 4, 0);
  m.bytes[0] = static_cast<uint8_t>(header);
  m.bytes[1] = static_cast<uint8_t>(header >> 8);
  m.bytes[2] = static_cast<uint8_t>(extHeader);
  m.bytes[3] = static_cast<uint8_t>(extHeader >> 8);
  for (size_t i = 0; i < data.size() && 4 + i < m.bytes.size(); ++i) m.bytes[4 + i] = data[i];
  return m;
}

// Empty data still needs one chunk; 26 bytes is 1 chunk, 27 is 2 and 53 is 3.
int ExtendedChunkCount(size_t dataSize) {
  return dataSize == 0 ? 1 : static_cast<int>((dataSize + kMaxChunkBytes - 1) / kMaxChunkBytes);
}

PdMessage ExtendedChunk(OrderedSet os, int type, const HeaderBits& h, const std::vector<uint8_t>& data,
                        int n) {
  // Both bounds are clamped, so a chunk number past the end yields an empty slice rather than
  // reading out of range. For 30 bytes, chunk 1 is bytes 26..29.
  size_t from = std::min(data.size(), static_cast<size_t>(n) * kMaxChunkBytes);
  size_t to = std::min(data.size(), from + kMaxChunkBytes);
  std::vector<uint8_t> part(data.begin() + static_cast<std::ptrdiff_t>(from),
                            data.begin() + static_cast<std::ptrdiff_t>(to));
  // The extended header carries the whole data size, not this slice's size.
  return ExtendedMessage(os, type, h, ExtendedHeader(static_cast<int>(data.size()), true, n, false), part);
}

PdMessage ChunkRequest(OrderedSet os, int type, const HeaderBits& h, int n) {
  // A request has no data, so it is one object: the extended header and two zero bytes, 6 bytes in
  // all.
  return ExtendedMessage(os, type, h, ExtendedHeader(0, true, n, true), {});
}

// A reset has no bytes at all; only its ordered set goes on the line.
PdMessage HardReset() {
  PdMessage m;
  m.orderedSet = OrderedSet::kHardReset;
  return m;
}

PdMessage CableReset() {
  PdMessage m;
  m.orderedSet = OrderedSet::kCableReset;
  return m;
}

// Top bits 30-31 stay 0 (Fixed) unless `flags` sets them. Voltage is in 50 mV units in bits 10-19
// and current in 10 mA units in bits 0-9, so 5000 mV at 3000 mA gives 0x1912C.
uint32_t FixedSupplyPdo(int millivolts, int milliamps, uint32_t flags) {
  return flags | (static_cast<uint32_t>(millivolts / 50) & 0x3FF) << 10 |
         (static_cast<uint32_t>(milliamps / 10) & 0x3FF);
}

// Type 2 in bits 30-31; max and min voltage in 50 mV units in bits 20-29 and 10-19.
uint32_t VariableSupplyPdo(int minMillivolts, int maxMillivolts, int milliamps) {
  return 2u << 30 | (static_cast<uint32_t>(maxMillivolts / 50) & 0x3FF) << 20 |
         (static_cast<uint32_t>(minMillivolts / 50) & 0x3FF) << 10 |
         (static_cast<uint32_t>(milliamps / 10) & 0x3FF);
}

// Type 1; power is in 250 mW units in bits 0-9.
uint32_t BatterySupplyPdo(int minMillivolts, int maxMillivolts, int milliwatts) {
  return 1u << 30 | (static_cast<uint32_t>(maxMillivolts / 50) & 0x3FF) << 20 |
         (static_cast<uint32_t>(minMillivolts / 50) & 0x3FF) << 10 |
         (static_cast<uint32_t>(milliwatts / 250) & 0x3FF);
}

// Type 3 with bits 28-29 zero. Voltages are in 100 mV units (max 17-24, min 8-15) and current in
// 50 mA units, so 3300-21000 mV at 3000 mA packs 210, 33 and 60.
uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps) {
  return 3u << 30 | (static_cast<uint32_t>(maxMillivolts / 100) & 0xFF) << 17 |
         (static_cast<uint32_t>(minMillivolts / 100) & 0xFF) << 8 |
         (static_cast<uint32_t>(milliamps / 50) & 0x7F);
}

// Subtype 2 in bits 28-29, peak code in 26-27, then the two currents in 10 mA units.
uint32_t SprAvsApdo(int milliamps15V, int milliamps20V, int peak) {
  return 3u << 30 | 2u << 28 | (static_cast<uint32_t>(peak) & 3) << 26 |
         (static_cast<uint32_t>(milliamps15V / 10) & 0x3FF) << 10 |
         (static_cast<uint32_t>(milliamps20V / 10) & 0x3FF);
}

// Subtype 1; max voltage has 9 bits and PDP is in whole watts.
uint32_t EprAvsApdo(int minMillivolts, int maxMillivolts, int pdpWatts, int peak) {
  return 3u << 30 | 1u << 28 | (static_cast<uint32_t>(peak) & 3) << 26 |
         (static_cast<uint32_t>(maxMillivolts / 100) & 0x1FF) << 17 |
         (static_cast<uint32_t>(minMillivolts / 100) & 0xFF) << 8 | (static_cast<uint32_t>(pdpWatts) & 0xFF);
}

// The object position goes in bits 28-31; flags are ORed in unchanged.
uint32_t FixedRequestRdo(int objectPosition, int operatingMa, int maxMa, uint32_t flags) {
  return (static_cast<uint32_t>(objectPosition) & 0xF) << 28 | flags |
         (static_cast<uint32_t>(operatingMa / 10) & 0x3FF) << 10 |
         (static_cast<uint32_t>(maxMa / 10) & 0x3FF);
}

uint32_t BatteryRequestRdo(int objectPosition, int operatingMw, int maxMw, uint32_t flags) {
  return (static_cast<uint32_t>(objectPosition) & 0xF) << 28 | flags |
         (static_cast<uint32_t>(operatingMw / 250) & 0x3FF) << 10 |
         (static_cast<uint32_t>(maxMw / 250) & 0x3FF);
}

// Output voltage is in 20 mV units in bits 9-19, so 9000 mV gives 450.
uint32_t PpsRequestRdo(int objectPosition, int outputMv, int operatingMa, uint32_t flags) {
  return (static_cast<uint32_t>(objectPosition) & 0xF) << 28 | flags |
         (static_cast<uint32_t>(outputMv / 20) & 0x7FF) << 9 |
         (static_cast<uint32_t>(operatingMa / 50) & 0x7F);
}

// The integer division rounds down to 100 mV first, so 9050 mV becomes 90*4 = 360 (9000 mV).
uint32_t AvsRequestRdo(int objectPosition, int outputMv, int operatingMa, uint32_t flags) {
  // The voltage field counts 25 mV but only 100 mV steps are allowed: its two low bits stay zero.
  return (static_cast<uint32_t>(objectPosition) & 0xF) << 28 | flags |
         (static_cast<uint32_t>(outputMv / 100 * 4) & 0xFFF) << 9 |
         (static_cast<uint32_t>(operatingMa / 50) & 0x7F);
}

// Bit 15 marks the header as structured and the SVID fills bits 16-31.
uint32_t StructuredVdmHeader(uint16_t svid, int commandType, int command, int objectPosition,
                             int versionMajor, int versionMinor) {
  return static_cast<uint32_t>(svid) << 16 | 1u << 15 | (static_cast<uint32_t>(versionMajor) & 3) << 13 |
         (static_cast<uint32_t>(versionMinor) & 3) << 11 | (static_cast<uint32_t>(objectPosition) & 7) << 8 |
         (static_cast<uint32_t>(commandType) & 3) << 6 | (static_cast<uint32_t>(command) & 0x1F);
}

}  // namespace qv::sim
