#pragma once
// Byte layout of the probe's 64-byte frames and of record-file tag blocks.
#include <cstdint>
#include <cstring>

#include "core/util/little_endian.h"

namespace qv {

constexpr int kFrameSize = 64;
constexpr int kEdgeBytesPerFrame = 56;
constexpr int kEdgeBytesOffset = 8;
constexpr uint16_t kTagBlockWord = 0xFFF0;
constexpr int kMaxSamplesPerFrame = 3;

enum TagId : uint8_t {
  kTagFormat = 1,
  kTagFirmware = 2,
  kTagSerial = 3,
  kTagByteCount = 4,
  kTagTimeOrigin = 5,
  kTagClearMarkers = 16,
  kTagBookmark = 17,
  kTagMarkerA = 18,
  kTagMarkerB = 19,
  kTagGraphMarkerO = 24,
  kTagGraphMarkerX = 25,
  kTagEnd = 255
};

enum class FrameKind { kTagBlock, kSample, kEdge };
inline FrameKind KindOf(const uint8_t* frame) {
  uint16_t w = ReadU16(frame);
  if (w == kTagBlockWord) return FrameKind::kTagBlock;
  return (w & 0x2000) ? FrameKind::kSample : FrameKind::kEdge;
}

// The CC line (0: CC1) of an edge frame.
inline int LineOf(const uint8_t* frame) { return (ReadU16(frame) >> 14) & 1; }

// The extension of a stamp series once a frame's 32-bit stamp `raw` follows `last`: a stamp below the last
// one has wrapped.
inline uint64_t StampExtension(uint64_t extension, uint32_t last, uint32_t raw) {
  return raw < last ? extension + (uint64_t{1} << 32) : extension;
}

// Tick divider of an edge frame: low byte of the word at offset 6 plus one; a word of 0 means 20.
inline int TickDividerOf(const uint8_t* frame) {
  uint16_t w = ReadU16(frame + 6);
  return w == 0 ? 20 : (w & 0xFF) + 1;
}

// Raw probe current to mA: dead band -2..2, then x 1500 / 1598 truncated toward zero.
inline int16_t RawCurrentToMa(int16_t raw) {
  if (raw >= -2 && raw <= 2) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(raw) * 1500 / 1598);
}

// Walks the entries of a tag block. fn(tag, length, value) returns false to stop early.
template <typename Fn>
void ForEachTag(const uint8_t* block, Fn&& fn) {
  int pos = 2;
  while (pos < kFrameSize) {
    uint8_t tag = block[pos];
    if (tag == kTagEnd) return;
    if (pos + 1 >= kFrameSize) return;
    int len = block[pos + 1];
    if (pos + len + 2 > kFrameSize) return;
    if (!fn(tag, len, block + pos + 2)) return;
    pos += len + 2;
    if (pos > 62) return;
  }
}

}  // namespace qv
