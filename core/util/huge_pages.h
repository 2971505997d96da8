#pragma once
// Memory for the capture store's bulk data. Touching fresh memory a 4 KiB page at a time is a large part of
// opening a big record file, so long-lived bulk data asks the system for huge pages where it can.
#include <cstddef>

namespace qv {

// Asks for transparent huge pages on the whole pages inside [p, p + bytes). Harmless where unsupported.
void AdviseHugePages(void* p, size_t bytes);

// Faults in every page that [p, p + bytes) touches, for writing, without changing any contents, so that a
// later writer does not stop for them. False where the system cannot (the pages then fault as usual).
bool PopulateForWrite(void* p, size_t bytes);

// A thread-safe pool of equal-sized blocks carved from huge-page slabs. Blocks are reused, never returned to
// the system. Each thread keeps a few of each pool's free blocks to itself and trades them with the pool in
// batches, so threads making and freeing blocks side by side seldom meet on the pool's lock; a thread's
// blocks go back to the pool when it ends.
class CBlockPool {
 public:
  explicit CBlockPool(size_t blockSize);
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;
  void* Allocate();  // null when the system has no memory left
  void Free(void* p);
  // Faults in the pages of the next `blocks` fresh blocks (mapping the next slab early where they reach
  // into it), so that the thread allocating them does not stop for the system to clear them. Any thread.
  void Prefault(size_t blocks);
  // Prefault for `times` as many blocks as were carved from slabs since the last call: a user that makes
  // blocks at a steady rate calls it once per stretch of work.
  void PrefaultLikeLast(size_t times);
  size_t BlockSize() const { return blockSize; }

 private:
  struct Impl;
  void* Refill();
  Impl* impl;  // intentionally never freed: blocks may be released during static destruction
  size_t blockSize;
  size_t slot;  // its place among the per-thread caches; past the last, it has none
};

}  // namespace qv
