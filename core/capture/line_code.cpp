// The line code: 5-bit codes to symbols, the ordered set, the message bytes and their CRC.
#include "core/capture/line_code.h"

#include <array>
#include <cstring>
#include <new>

#include "core/capture/alloc_sites.h"
#include "core/capture/crc32.h"

namespace qv {

namespace {

// Line-code table indexed by the 5-bit code with the first bit on the wire in bit 0.
constexpr std::array<uint8_t, 32> MakeLineCodeTable() {
  std::array<uint8_t, 32> t{};
  for (auto& v : t) v = kSymInvalid;
  constexpr uint8_t data[16] = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                                0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};
  for (int i = 0; i < 16; ++i) t[data[i]] = static_cast<uint8_t>(i);
  t[0x18] = kSymSync1;
  t[0x11] = kSymSync2;
  t[0x06] = kSymSync3;
  t[0x07] = kSymRst1;
  t[0x19] = kSymRst2;
  t[0x0D] = kSymEop;
  return t;
}
constexpr std::array<uint8_t, 32> kLineCode = MakeLineCodeTable();

}  // namespace

uint8_t DecodeLineCode(int code5) { return kLineCode[code5 & 31]; }

bool DecodeSymbols(CCCPacket& p) {
  const int maxSymbols = MaxSymbols(p.bitCount);
  p.symbols = AllocationRefused(AllocSite::kSymbols)
                  ? SmallBytes()
                  : NewSmallBytes(static_cast<size_t>(maxSymbols > 0 ? maxSymbols : 1));
  if (!p.symbols) return false;
  p.symbolCount = 0;
  const uint8_t* bits = p.bits.get();
  for (int pos = p.sopStart; pos + 5 <= p.bitCount && p.symbolCount < maxSymbols; pos += 5) {
    // The five bits pos..pos+4, first on the wire lowest; the next byte only when they reach into it (it
    // is then within the bits written).
    unsigned w = bits[pos >> 3];
    if ((pos & 7) > 3) w |= static_cast<unsigned>(bits[(pos >> 3) + 1]) << 8;
    const uint8_t sym = kLineCode[(w >> (pos & 7)) & 31];
    if (sym == kSymEop) {
      p.eopFound = true;
      p.eopBit = pos;
    }
    p.symbols[p.symbolCount++] = sym;
  }
  return true;
}

bool RecogniseOrderedSet(CCCPacket& p) {
  if (p.symbolCount < 4) {
    p.type = kTypeNoOrderedSet;
    return false;
  }
  const uint8_t* s = p.symbols.get();
  for (int i = 0; i < 4; ++i) p.orderedSet[i] = s[i];
  struct Set {
    uint8_t sym[4];
    uint32_t type;
  };
  static constexpr Set kSets[] = {
      {{kSymSync1, kSymSync1, kSymSync1, kSymSync2}, kTypeSop},
      {{kSymSync1, kSymSync1, kSymSync3, kSymSync3}, kTypeSopPrime},
      {{kSymSync1, kSymSync3, kSymSync1, kSymSync3}, kTypeSopDoublePrime},
      {{kSymSync1, kSymRst2, kSymRst2, kSymSync3}, kTypeSopPrimeDebug},
      {{kSymSync1, kSymRst2, kSymSync3, kSymSync2}, kTypeSopDoublePrimeDebug},
      {{kSymRst1, kSymRst1, kSymRst1, kSymRst2}, kTypeHardReset},
      {{kSymRst1, kSymSync1, kSymRst1, kSymSync3}, kTypeCableReset},
  };
  for (const Set& set : kSets) {
    if (std::memcmp(set.sym, s, 4) == 0) {
      p.type = set.type;
      return true;
    }
  }
  p.type = kTypeUnknownOrderedSet;
  return false;
}

bool DecodeFromSymbols(CCCPacket& p) {
  if (!DecodeSymbols(p)) return false;
  if (!RecogniseOrderedSet(p)) return false;
  if (p.type == kTypeHardReset || p.type == kTypeCableReset) return true;

  // Bytes: two symbols per byte, low nibble first, up to the EOP.
  p.byteCount = 0;
  if (!p.eopFound || p.symbolCount < 11) return false;
  int bytes = 0;
  for (int s = 4; s < p.symbolCount; s += 2) {
    const uint8_t lo = p.symbols[s];
    if (lo == kSymEop) break;
    if (lo > 0xF) return false;
    if (s + 1 >= p.symbolCount) return false;
    const uint8_t hi = p.symbols[s + 1];
    if (hi > 0xF) return false;
    if (bytes >= kPacketDataSize) return false;
    // Past the bytes a packet holds itself (a long extended message) they all move to the full-size
    // array. Without the memory the record goes without its symbols and so shows the fixed text.
    if (static_cast<size_t>(bytes) == p.data.Stored() && !p.data.StoreAll()) {
      p.symbols.reset();
      p.symbolCount = 0;
      return false;
    }
    p.data.data()[bytes++] = static_cast<uint8_t>(lo | (hi << 4));
  }
  if (bytes < 4) return false;
  p.hasCrc = true;
  p.byteCount = bytes - 4;
  p.receivedCrc = static_cast<uint32_t>(p.data[bytes - 4]) | (static_cast<uint32_t>(p.data[bytes - 3]) << 8) |
                  (static_cast<uint32_t>(p.data[bytes - 2]) << 16) |
                  (static_cast<uint32_t>(p.data[bytes - 1]) << 24);
  p.crcOk = Crc32(p.data.data(), p.byteCount) == p.receivedCrc;
  return p.crcOk;
}

}  // namespace qv
