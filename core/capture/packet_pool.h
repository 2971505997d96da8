#pragma once
// The pool the packets (CCCPacket) come from.
#include <cstddef>

namespace qv {

// Faults in the pages of the next `count` packets to be made (see CBlockPool::Prefault). Any thread.
void PrefaultPackets(size_t count);

}  // namespace qv
