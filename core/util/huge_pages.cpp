#include "core/util/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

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
};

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
    // Over-allocate by one huge page so the slab can start on a huge-page boundary.
    const size_t mapped = first ? size : size + kHugePage;
    void* m = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    char* base = static_cast<char*>(m);
    if (!first) {
      base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1));
      AdviseHugePages(base, kSlabSize);
    }
    impl->slabNext = base;
    impl->slabEnd = base + size;
  }
  void* p = impl->slabNext;
  impl->slabNext += blockSize;
  return p;
}

void CBlockPool::Free(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> guard(impl->mutex);
  *static_cast<void**>(p) = impl->freeList;
  impl->freeList = p;
}

}  // namespace qv
