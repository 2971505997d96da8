#pragma once
// CFieldBitSource: the bits a field decoder reads, either the message bytes of a packet or its reassembled
// extended data block. Bit b is bit (b mod 8) of byte b / 8. Every bit outside the source reads as 1, so an
// absent block, a short block or a range past the end never reads memory it does not own.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/capture/capture_records.h"

namespace qv {

// Bytes of a message's extended block that may be read: chunkTotal, limited to the buffer that backs
// chunkBuffer when that buffer is known (the packet's own data array or the shared reassembly buffer).
size_t ReadableBlockBytes(const CCCPacket& packet);

class CFieldBitSource {
 public:
  CFieldBitSource(const uint8_t* bytes, size_t size) : CFieldBitSource(bytes, size, size) {}
  // `size` bytes held, followed by zeros up to `zerosTo` (a message's bytes never written).
  CFieldBitSource(const uint8_t* bytes, size_t size, size_t zerosTo)
      : bytes_(bytes), size_(bytes ? size : 0), end_(bytes ? std::max(size, zerosTo) : 0) {}

  static CFieldBitSource ForMessage(const CCCPacket& packet);
  static CFieldBitSource ForBlock(const CCCPacket& packet);
  static CFieldBitSource For(const CCCPacket& packet, bool fromBlock) {
    return fromBlock ? ForBlock(packet) : ForMessage(packet);
  }

  // Byte at `index`; 0xFF outside the source.
  uint8_t Byte(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= end_) return 0xFF;
    return static_cast<uint64_t>(index) < size_ ? bytes_[index] : 0;
  }
  // `count` bits (0 ... 32) from bit `pos` upward, the first bit in bit 0 of the result.
  uint32_t Bits(int64_t pos, int count) const;
  // The little-endian 32-bit word at byte `index`.
  uint32_t Word(int64_t index) const { return Bits(index * 8, 32); }

  size_t Size() const { return end_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t end_;
};

}  // namespace qv
