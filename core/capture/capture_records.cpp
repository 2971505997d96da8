#include "core/capture/capture_records.h"

#include "core/util/huge_pages.h"

namespace {
qv::CBlockPool& PacketPool() {
  static qv::CBlockPool pool(sizeof(CCCPacket));
  return pool;
}
}  // namespace

void* CCCPacket::operator new(size_t size) {
  void* p = size == sizeof(CCCPacket) ? PacketPool().Allocate() : ::operator new(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void* CCCPacket::operator new(size_t size, const std::nothrow_t&) noexcept {
  return size == sizeof(CCCPacket) ? PacketPool().Allocate() : ::operator new(size, std::nothrow);
}

void CCCPacket::operator delete(void* p, size_t size) noexcept {
  if (size == sizeof(CCCPacket))
    PacketPool().Free(p);
  else
    ::operator delete(p);
}
