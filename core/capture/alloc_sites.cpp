/*
 * Starts null, so AllocationRefused refuses nothing until a test sets it.
 */
#include "core/capture/alloc_sites.h"

namespace qv {

bool (*gRefuseAllocation)(AllocSite site) = nullptr;

}  // namespace qv
