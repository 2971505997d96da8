#include "core/pd/field_bits.h"

#include <algorithm>

namespace qv {

namespace {
bool Inside(const uint8_t* p, const uint8_t* begin, size_t size) {
  // Compared as integers: relational operators on pointers into different objects are unspecified.
  auto a = reinterpret_cast<uintptr_t>(p);
  auto b = reinterpret_cast<uintptr_t>(begin);
  return a >= b && a <= b + size;
}
}  // namespace

size_t ReadableBlockBytes(const CCCPacket& packet) {
  const uint8_t* buffer = packet.chunkBuffer;
  if (!buffer) return 0;
  size_t total = packet.chunkTotal;
  auto limitTo = [&](const uint8_t* begin, size_t size) {
    size_t before =
        static_cast<size_t>(reinterpret_cast<uintptr_t>(buffer) - reinterpret_cast<uintptr_t>(begin));
    return std::min(total, size - before);
  };
  // Within the message's own bytes, as far as it holds them (the decode holds all a block announces).
  if (Inside(buffer, packet.data.data(), packet.data.Stored()))
    return limitTo(packet.data.data(), packet.data.Stored());
  if (packet.chunkShared && Inside(buffer, packet.chunkShared->data(), packet.chunkShared->size()))
    return limitTo(packet.chunkShared->data(), packet.chunkShared->size());
  // A buffer owned elsewhere: the record's own size is all there is to go by.
  return total;
}

CFieldBitSource CFieldBitSource::ForMessage(const CCCPacket& packet) {
  return CFieldBitSource(packet.data.data(), packet.data.Stored(), packet.data.size());
}

CFieldBitSource CFieldBitSource::ForBlock(const CCCPacket& packet) {
  return CFieldBitSource(packet.chunkBuffer, ReadableBlockBytes(packet));
}

uint32_t CFieldBitSource::Bits(int64_t pos, int count) const {
  count = std::clamp(count, 0, 32);
  uint32_t value = 0;
  int done = 0;
  while (done < count) {
    int64_t bit = pos + done;
    int take;
    uint32_t piece;
    if (bit < 0) {  // before the source: ones up to bit 0
      take = static_cast<int>(std::min<int64_t>(count - done, -bit));
      piece = 0xFFFFFFFFu;
    } else {
      int shift = static_cast<int>(bit % 8);
      take = std::min(8 - shift, count - done);
      piece = static_cast<uint32_t>(Byte(bit / 8)) >> shift;
    }
    if (take < 32) piece &= (1u << take) - 1u;
    value |= piece << done;
    done += take;
  }
  return value;
}

}  // namespace qv
