#include "core/util/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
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

namespace {

// The part of a pool that threads give their cached blocks back to.
struct FreeBlocks {
  std::mutex mutex;
  void* freeList = nullptr;
  size_t blockSize = 0;
};

void*& NextOf(void* block) { return *static_cast<void**>(block); }

// Puts a whole chain of blocks on the pool's free list in one locked step.
void GiveBack(FreeBlocks& pool, void* head) {
  void* tail = head;
  while (NextOf(tail)) tail = NextOf(tail);
  std::lock_guard<std::mutex> guard(pool.mutex);
  NextOf(tail) = pool.freeList;
  pool.freeList = head;
}

// Pools beyond this many have no per-thread caches: a process makes a fixed few (packets and the small array
// size classes), so only tests that make pools of their own reach it.
constexpr size_t kCachedPools = 256;
std::atomic<size_t> gSlots{0};
std::array<std::atomic<FreeBlocks*>, kCachedPools> gSlotOwners{};

// A thread's free blocks of one pool: a list through the blocks themselves, and a stretch freshly carved
// from a slab, left untouched until handed out (the system clears its pages then, or a Prefault before).
struct Cache {
  void* head = nullptr;
  size_t count = 0;  // on the list
  char* fresh = nullptr;
  char* freshEnd = nullptr;
};
// Trivially destructible, so it stays usable while the thread ends; tEnded then sends every block straight
// to its pool.
thread_local std::array<Cache, kCachedPools> tCaches{};
thread_local bool tEnded = false;

// Gives a thread's cached blocks back to their pools when the thread ends.
struct CacheReturner {
  bool armed = false;  // written only to make the thread construct its returner, so its destructor runs
  CacheReturner() = default;
  CacheReturner(const CacheReturner&) = delete;
  CacheReturner& operator=(const CacheReturner&) = delete;
  ~CacheReturner() {
    tEnded = true;
    const size_t slots = std::min(gSlots.load(std::memory_order_acquire), kCachedPools);
    for (size_t i = 0; i < slots; ++i) {
      Cache& c = tCaches[i];
      if (!c.head && c.fresh == c.freshEnd) continue;
      FreeBlocks* owner = gSlotOwners[i].load(std::memory_order_acquire);
      for (; c.fresh != c.freshEnd; c.fresh += owner->blockSize) {
        NextOf(c.fresh) = c.head;
        c.head = c.fresh;
      }
      GiveBack(*owner, c.head);
      c = Cache();
    }
  }
};
thread_local CacheReturner tReturner;

// Blocks a thread takes from the pool at once, and gives back once it holds twice as many: about 8 KiB.
size_t BatchOf(size_t blockSize) { return std::clamp<size_t>((size_t{8} << 10) / blockSize, 4, 64); }

}  // namespace

struct CBlockPool::Impl : FreeBlocks {
  char* slabNext = nullptr;
  char* slabEnd = nullptr;
  char* prefaulted = nullptr;  // the current slab is faulted in up to here
  char* spareSlab = nullptr;   // mapped ahead by Prefault, faulted in up to spareFaulted
  char* spareFaulted = nullptr;
  size_t carved = 0;        // blocks carved from slabs so far
  size_t carvedAtLook = 0;  // as of the last PrefaultLikeLast

  void* AllocateLocked(size_t blockSize);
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
                ~(alignof(std::max_align_t) - 1)),
      slot(gSlots.fetch_add(1, std::memory_order_relaxed)) {
  impl->blockSize = blockSize;
  if (slot < kCachedPools) gSlotOwners[slot].store(impl, std::memory_order_release);
}

void* CBlockPool::Impl::AllocateLocked(size_t blockSize) {
  if (freeList) {
    void* p = freeList;
    freeList = NextOf(p);
    return p;
  }
  if (!slabNext || static_cast<size_t>(slabEnd - slabNext) < blockSize) {
    const bool first = slabNext == nullptr && blockSize <= kFirstSlabSize;
    const size_t size = first ? kFirstSlabSize : kSlabSize;
    char* base = nullptr;
    if (first) {
      void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      base = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
      prefaulted = base;
    } else if (spareSlab) {
      base = std::exchange(spareSlab, nullptr);
      prefaulted = spareFaulted;
    } else {
      base = MapSlab(size);
      prefaulted = base;
    }
    if (!base) return nullptr;
    slabNext = base;
    slabEnd = base + size;
  }
  void* p = slabNext;
  slabNext += blockSize;
  ++carved;
  return p;
}

void* CBlockPool::Allocate() {
  if (slot < kCachedPools) {
    Cache& c = tCaches[slot];
    if (void* p = c.head) {
      c.head = NextOf(p);
      --c.count;
      return p;
    }
    if (c.fresh != c.freshEnd) {
      void* p = c.fresh;
      c.fresh += blockSize;
      return p;
    }
    if (!tEnded) return Refill();
  }
  std::lock_guard<std::mutex> guard(impl->mutex);
  return impl->AllocateLocked(blockSize);
}

// The thread's cache of this pool is empty: one block to return and a batch more in the cache, from the
// pool's free list or else freshly carved.
void* CBlockPool::Refill() {
  tReturner.armed = true;
  Cache& c = tCaches[slot];
  const size_t batch = BatchOf(blockSize);
  std::lock_guard<std::mutex> guard(impl->mutex);
  void* first = impl->AllocateLocked(blockSize);
  if (!first) return nullptr;
  if (impl->freeList) {
    void* tail = impl->freeList;
    size_t n = 1;
    for (; n < batch && NextOf(tail); ++n) tail = NextOf(tail);
    c.head = std::exchange(impl->freeList, std::exchange(NextOf(tail), nullptr));
    c.count = n;
  } else {
    const size_t n = std::min(batch, static_cast<size_t>(impl->slabEnd - impl->slabNext) / blockSize);
    c.fresh = impl->slabNext;
    c.freshEnd = c.fresh + n * blockSize;
    impl->slabNext = c.freshEnd;
    impl->carved += n;
  }
  return first;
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
  if (slot < kCachedPools && !tEnded) {
    Cache& c = tCaches[slot];
    if (c.count == 0) tReturner.armed = true;
    NextOf(p) = c.head;
    c.head = p;
    const size_t batch = BatchOf(blockSize);
    if (++c.count < 2 * batch) return;
    // Keep one batch, give the rest back in one go.
    void* keepTail = c.head;
    for (size_t i = 1; i < batch; ++i) keepTail = NextOf(keepTail);
    c.count = batch;
    GiveBack(*impl, std::exchange(NextOf(keepTail), nullptr));
    return;
  }
  std::lock_guard<std::mutex> guard(impl->mutex);
  NextOf(p) = impl->freeList;
  impl->freeList = p;
}

}  // namespace qv
