// Feeds arbitrary bytes as a message record through the parts tree and GetFieldRows: every part of the tree,
// both sources and one arbitrary range. The record fields are taken from the input as they come, so counts
// beyond the bytes, absent or short blocks and unknown ordered sets all occur.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"

namespace {

class CInput {
 public:
  CInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T Take() {
    T value{};
    size_t n = std::min(sizeof(T), size_ - pos_);
    std::memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }
  std::vector<uint8_t> Rest(size_t limit) {
    size_t n = std::min(limit, size_ - pos_);
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void Walk(const CCCPacket& packet, const std::vector<qv::PacketPart>& parts) {
  for (const qv::PacketPart& part : parts) {
    const qv::PartRange r = qv::PartSelectorRange(packet, part.selector);
    qv::GetFieldRows(packet, r.startBit, r.bitCount, r.fromBlock);
    Walk(packet, part.children);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CInput in(data, size);
  const uint8_t kinds = in.Take<uint8_t>();
  const uint8_t typeByte = in.Take<uint8_t>();
  // On the stack, where the sanitizer puts guard zones around the record (the packet pool would not).
  CCCPacket record;
  CCCPacket* packet = &record;
  CCCPacket caps;  // a Source_Capabilities for a Request to refer to
  packet->type = typeByte >= 8 ? 254u + (typeByte & 1) : typeByte;
  packet->byteCount = in.Take<int16_t>();
  const uint16_t chunkTotal = in.Take<uint16_t>();
  const int16_t chunkLength = in.Take<int16_t>();
  const int32_t start = in.Take<int16_t>();
  const int32_t count = in.Take<uint16_t>();
  const std::vector<uint8_t> capsBytes = in.Rest(30);
  std::copy(capsBytes.begin(), capsBytes.end(), caps.data.begin());
  const std::vector<uint8_t> message = in.Rest(qv::kPacketDataSize);
  std::copy(message.begin(), message.end(), packet->data.begin());
  // What is left is the reassembled block, kept by a shared buffer as the decoder keeps it.
  switch (kinds & 3) {
    case 1:  // block inside the record, as for an unchunked message
      packet->chunkBuffer = packet->data.data() + 4;
      break;
    case 2:
    case 3:
      packet->chunkShared = std::make_shared<std::vector<uint8_t>>(in.Rest(600));
      packet->chunkBuffer = packet->chunkShared->data();
      break;
    default:
      break;
  }
  packet->chunkTotal = (kinds & 4) ? 0xFFFFFFF0u + (chunkTotal & 15) : chunkTotal;
  packet->chunkLength = chunkLength;
  packet->sourceCapsRef = (kinds & 8) ? &caps : (kinds & 16) ? packet : nullptr;

  Walk(*packet, qv::BuildPacketParts(*packet));
  qv::GetFieldRows(*packet, start, count, (kinds & 32) != 0);
  return 0;
}
