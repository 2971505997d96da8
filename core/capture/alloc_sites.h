#pragma once
// The allocations a decode makes, by site, so that a test can make one of them fail and check that the
// decode stops cleanly. `gRefuseAllocation` is null in the programs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace qv {

enum class AllocSite { kSample, kEdgeArray, kPacket, kBits, kSymbols, kPacketData, kPacketList };

extern bool (*gRefuseAllocation)(AllocSite site);
inline bool AllocationRefused(AllocSite site) { return gRefuseAllocation && gRefuseAllocation(site); }

// What a heap block of `n` bytes costs: the allocator's header and its 16-byte rounding.
constexpr uint64_t HeapBlockBytes(uint64_t n) {
  return n == 0 ? 0 : n + 8 <= 32 ? 32 : (n + 8 + 15) & ~uint64_t{15};
}

// Half of the machine's physical memory: what opening a file may use unless the settings say otherwise.
// Inline: the settings' header-only bridge (core/settings/capture_limits.h) uses it without this library.
inline uint64_t DefaultMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return uint64_t{4} << 30;  // unknown: as for a small machine
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
}

}  // namespace qv
