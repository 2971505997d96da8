#include "core/util/small_bytes.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/util/huge_pages.h"

namespace qv {

namespace {

// Each array is preceded by its size class (0: from the general heap), so freeing needs no size.
constexpr size_t kHeader = 8;
constexpr size_t kGranule = 16;
constexpr size_t kLargestPooled = 2048;  // a block, header included; larger arrays are rare
constexpr size_t kClasses = kLargestPooled / kGranule + 1;

std::array<std::atomic<CBlockPool*>, kClasses> gPools{};

CBlockPool* PoolOf(size_t cls) {
  CBlockPool* pool = gPools[cls].load(std::memory_order_acquire);
  if (pool) return pool;
  // Made once under a lock: a pool that lost a race could not be deleted whole (its state outlives it).
  static std::mutex making;
  std::lock_guard<std::mutex> guard(making);
  pool = gPools[cls].load(std::memory_order_acquire);
  if (pool) return pool;
  // Intentionally never freed, like the blocks it hands out.
  pool = new (std::nothrow) CBlockPool(cls * kGranule);
  gPools[cls].store(pool, std::memory_order_release);
  return pool;
}

}  // namespace

SmallBytes NewSmallBytes(size_t n, bool zeroed) noexcept {
  if (n == 0) n = 1;
  const size_t block = (n + kHeader + kGranule - 1) / kGranule * kGranule;
  uint32_t cls = 0;
  void* raw = nullptr;
  if (block <= kLargestPooled) {
    cls = static_cast<uint32_t>(block / kGranule);
    if (CBlockPool* pool = PoolOf(cls)) raw = pool->Allocate();
  } else {
    raw = std::malloc(n + kHeader);
  }
  if (!raw) return SmallBytes();
  std::memcpy(raw, &cls, sizeof cls);
  auto* bytes = static_cast<uint8_t*>(raw) + kHeader;
  if (zeroed) std::memset(bytes, 0, n);
  return SmallBytes(bytes);
}

void PrefaultSmallBytes(size_t times) {
  for (std::atomic<CBlockPool*>& slot : gPools)
    if (CBlockPool* pool = slot.load(std::memory_order_acquire)) pool->PrefaultLikeLast(times);
}

void SmallBytesFree::operator()(uint8_t* p) const noexcept {
  if (!p) return;
  uint8_t* raw = p - kHeader;
  uint32_t cls = 0;
  std::memcpy(&cls, raw, sizeof cls);
  if (cls == 0)
    std::free(raw);
  else
    gPools[cls].load(std::memory_order_acquire)->Free(raw);
}

}  // namespace qv
