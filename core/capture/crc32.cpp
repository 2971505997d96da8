// CRC-32 of a message's header and data objects.
#include "core/capture/crc32.h"

#include <array>

namespace qv {

namespace {

// Builds at compile time, for each byte value, its remainder after eight reflected shifts, so
// Crc32 handles a whole byte per table lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Low bit set: shift right and fold in the reflected polynomial; otherwise just shift.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(const uint8_t* data, int length) {
  uint32_t c = 0xFFFFFFFFu;
  // The running value's low byte, mixed with the data byte, picks the entry; a length of zero or
  // less returns 0.
  for (int i = 0; i < length; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace qv
