#pragma once
// Hand-built message records for the field decoder tests.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/capture/capture_records.h"

namespace qv::test {

// Header value: message type t, NumDO n, revision field rev (0-3), other bits from `extra`.
constexpr uint16_t Header(int t, int n, int rev, uint16_t extra = 0) {
  return static_cast<uint16_t>(t | (rev << 6) | (n << 12) | extra);
}
constexpr uint16_t kExtendedBit = 0x8000;
constexpr uint16_t kDfpBit = 0x0020;
constexpr uint16_t kSourceBit = 0x0100;

inline void PutWord(CCCPacket& p, int byte, uint32_t w) {
  for (int k = 0; k < 4; ++k) p.data[byte + k] = static_cast<uint8_t>(w >> (8 * k));
}

// A SOP-family data or control message with its data objects; byteCount covers header and objects.
inline std::unique_ptr<CCCPacket> Message(uint32_t type, uint16_t header,
                                          std::initializer_list<uint32_t> objects = {}) {
  auto p = std::make_unique<CCCPacket>();
  p->type = type;
  p->preambleFound = true;
  p->crcOk = true;
  p->data[0] = static_cast<uint8_t>(header);
  p->data[1] = static_cast<uint8_t>(header >> 8);
  int i = 0;
  for (uint32_t w : objects) PutWord(*p, 2 + 4 * i++, w);
  p->byteCount = 2 + 4 * i;
  return p;
}

// An extended message (revision 3.0) carrying `payload` after its extended header.
inline std::unique_ptr<CCCPacket> Extended(uint32_t type, int messageType, uint16_t extHeader,
                                           const std::vector<uint8_t>& payload) {
  const int numDo = static_cast<int>((payload.size() + 2 + 3) / 4);
  auto p = Message(type, Header(messageType, numDo & 7, 2, kExtendedBit));
  p->data[2] = static_cast<uint8_t>(extHeader);
  p->data[3] = static_cast<uint8_t>(extHeader >> 8);
  for (size_t k = 0; k < payload.size() && 4 + k < p->data.size(); ++k) p->data[4 + k] = payload[k];
  p->byteCount = static_cast<int32_t>(std::min<size_t>(4 + payload.size(), p->data.size()));
  return p;
}

// Attaches a reassembled block, as the decoder does for chunked messages.
inline void AttachBlock(CCCPacket& p, const std::vector<uint8_t>& block, int32_t chunkLength) {
  p.chunkShared = std::make_shared<std::vector<uint8_t>>(block);
  p.chunkBuffer = p.chunkShared->data();
  p.chunkTotal = static_cast<uint32_t>(block.size());
  p.chunkLength = chunkLength;
  p.ownsChunkBuffer = true;
}

}  // namespace qv::test
