/*
 * Copying, moving, spilling and freeing a PacketData whose raw_ array holds either the inline
 * bytes or, when the flag byte is set, the pooled array's address in its first eight bytes. A move
 * copies raw_ whole and zeroes the source, so the address and flag change hands and the source is
 * left inline and empty. Copy assignment allocates only when the source is spilled and this one is
 * not.
 */
#include "core/capture/packet_data.h"

#include <new>
#include <utility>

#include "core/capture/alloc_sites.h"
#include "core/util/small_bytes.h"

namespace qv {

PacketData::PacketData(const PacketData& other) : PacketData() { *this = other; }

// Zeroing the source clears its flag, so its destructor frees nothing that now belongs here.
PacketData::PacketData(PacketData&& other) noexcept {
  std::memcpy(raw_, other.raw_, sizeof raw_);
  std::memset(other.raw_, 0, sizeof other.raw_);
}

PacketData& PacketData::operator=(const PacketData& other) {
  if (this == &other) return *this;
  // A spilled source needs a full-size array here: one already held is reused.
  if (other.Spilled()) {
    if (!Spilled()) SpillOrThrow();
    std::memcpy(Heap(), other.Heap(), kPacketDataSize);
  } else {
    // Releasing first frees any pooled array before its address in raw_ is overwritten.
    Release();
    std::memcpy(raw_, other.raw_, sizeof raw_);
  }
  return *this;
}

PacketData& PacketData::operator=(PacketData&& other) noexcept {
  if (this == &other) return *this;
  Release();
  std::memcpy(raw_, other.raw_, sizeof raw_);
  std::memset(other.raw_, 0, sizeof other.raw_);
  return *this;
}

bool PacketData::StoreAll() noexcept {
  if (Spilled()) return true;
  // A refused allocation site is handled like a failed allocation: false, nothing changed.
  SmallBytes heap = AllocationRefused(AllocSite::kPacketData) ? SmallBytes() : NewSmallBytes(kPacketDataSize);
  if (!heap) return false;
  std::memcpy(heap.get(), raw_, kInlineBytes);
  std::memset(heap.get() + kInlineBytes, 0, kPacketDataSize - kInlineBytes);
  uint8_t* p = heap.release();
  // The address overwrites the inline bytes only after they were copied into the array.
  std::memcpy(raw_, &p, sizeof p);
  raw_[kFlag] = 1;
  return true;
}

void PacketData::SpillOrThrow() {
  if (!StoreAll()) throw std::bad_alloc();
}

void PacketData::Release() noexcept {
  if (!Spilled()) return;
  SmallBytesFree()(Heap());
  // Zeroing clears the flag too, so a second Release does nothing.
  std::memset(raw_, 0, sizeof raw_);
}

size_t PacketData::HeapBytes() const {
  return Spilled() ? static_cast<size_t>(HeapBlockBytes(kPacketDataSize)) : 0;
}

bool PacketData::operator==(const PacketData& other) const {
  // Compares through operator[], so bytes past the ones held read as zero on either side.
  for (size_t i = 0; i < size(); ++i)
    if ((*this)[i] != other[i]) return false;
  return true;
}

}  // namespace qv
