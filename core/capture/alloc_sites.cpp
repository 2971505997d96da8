#include "core/capture/alloc_sites.h"

#include <unistd.h>

namespace qv {

bool (*gRefuseAllocation)(AllocSite site) = nullptr;

uint64_t DefaultMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return uint64_t{4} << 30;  // unknown: as for a small machine
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
}

}  // namespace qv
