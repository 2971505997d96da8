#include "core/util/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace qv {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kSlabSize = size_t{8} << 20;
// The first slab: a small capture's few hundred messages fit, and it never pays for clearing a huge page.
constexpr size_t kFirstSlabSize = size_t{256} << 10;
}  // namespace

void AdviseHugePages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

bool PopulateForWrite(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Every page the range touches: populating never changes contents, so the parts of the end pages
  // outside the range are safe to include, and a range that grows piece by piece leaves no page behind.
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
  return bytes == 0 || ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
  (void)p;
  (void)bytes;
  return false;
#endif
}

struct CBlockPool::Impl {
  std::mutex mutex;
  void* freeList = nullptr;
  char* slabNext = nullptr;
  char* slabEnd = nullptr;
  char* prefaulted = nullptr;  // the current slab is faulted in up to here
  char* spareSlab = nullptr;   // mapped ahead by Prefault, faulted in up to spareFaulted
  char* spareFaulted = nullptr;
  size_t carved = 0;        // blocks carved from slabs so far
  size_t carvedAtLook = 0;  // as of the last PrefaultLikeLast
};

namespace {
// A slab of `size` bytes starting on a huge-page boundary, on huge pages where the system has them.
char* MapSlab(size_t size) {
  // Over-allocate by one huge page so the slab can start on a huge-page boundary.
  void* m = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1));
  AdviseHugePages(base, size);
  return base;
}
}  // namespace

CBlockPool::CBlockPool(size_t size)
    : impl(new Impl),
      blockSize((std::max(size, sizeof(void*)) + alignof(std::max_align_t) - 1) &
                ~(alignof(std::max_align_t) - 1)) {}

void* CBlockPool::Allocate() {
  std::lock_guard<std::mutex> guard(impl->mutex);
  if (impl->freeList) {
    void* p = impl->freeList;
    impl->freeList = *static_cast<void**>(p);
    return p;
  }
  if (!impl->slabNext || static_cast<size_t>(impl->slabEnd - impl->slabNext) < blockSize) {
    const bool first = impl->slabNext == nullptr && blockSize <= kFirstSlabSize;
    const size_t size = first ? kFirstSlabSize : kSlabSize;
    char* base = nullptr;
    if (first) {
      void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      base = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
      impl->prefaulted = base;
    } else if (impl->spareSlab) {
      base = std::exchange(impl->spareSlab, nullptr);
      impl->prefaulted = impl->spareFaulted;
    } else {
      base = MapSlab(size);
      impl->prefaulted = base;
    }
    if (!base) return nullptr;
    impl->slabNext = base;
    impl->slabEnd = base + size;
  }
  void* p = impl->slabNext;
  impl->slabNext += blockSize;
  ++impl->carved;
  return p;
}

void CBlockPool::PrefaultLikeLast(size_t times) {
  size_t recent = 0;
  {
    std::lock_guard<std::mutex> guard(impl->mutex);
    recent = impl->carved - impl->carvedAtLook;
    impl->carvedAtLook = impl->carved;
  }
  if (recent > 0) Prefault(recent * times);
}

void CBlockPool::Prefault(size_t blocks) {
  char* from = nullptr;
  size_t bytes = 0;
  char* spareFrom = nullptr;
  size_t spareBytes = 0;
  {
    std::lock_guard<std::mutex> guard(impl->mutex);
    if (!impl->slabNext) return;
    const size_t want = blocks * blockSize;
    const size_t left = static_cast<size_t>(impl->slabEnd - impl->slabNext);
    from = std::max(impl->prefaulted, impl->slabNext);
    char* to = impl->slabNext + std::min(want, left);
    bytes = to > from ? static_cast<size_t>(to - from) : 0;
    impl->prefaulted = std::max(impl->prefaulted, to);
    if (want > left) {
      if (!impl->spareSlab) {
        impl->spareSlab = MapSlab(kSlabSize);
        impl->spareFaulted = impl->spareSlab;
      }
      if (impl->spareSlab) {
        char* spareTo = impl->spareSlab + std::min(want - left, kSlabSize);
        spareFrom = impl->spareFaulted;
        spareBytes = spareTo > spareFrom ? static_cast<size_t>(spareTo - spareFrom) : 0;
        impl->spareFaulted = std::max(impl->spareFaulted, spareTo);
      }
    }
  }
  // Outside the lock: populating changes no contents, so blocks handed out meanwhile are safe to write.
  PopulateForWrite(from, bytes);
  PopulateForWrite(spareFrom, spareBytes);
}

void CBlockPool::Free(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> guard(impl->mutex);
  *static_cast<void**>(p) = impl->freeList;
  impl->freeList = p;
}

}  // namespace qv
