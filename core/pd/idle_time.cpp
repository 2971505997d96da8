/*
 * Derives each message's idle time by walking the store's messages in order under the store's
 * lock; each gap is the message's start minus the previous message's end.
 */
#include "core/pd/idle_time.h"

#include <mutex>

#include "core/capture/capture_store.h"
#include "core/pd/pd_format.h"

namespace qv {

void CIdleTimeTracker::Apply(CCCPacket& p) {
  const int64_t start = static_cast<int64_t>(p.time - origin);
  // Overlapping messages give a negative gap, which is kept as wrapped unsigned bits.
  p.idleTime = static_cast<uint64_t>(start - previousEnd);
  previousEnd = start + PacketDurationUs(p);
}

void FillIdleTimes(CCaptureStore& store) {
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  CIdleTimeTracker tracker(store.TimeOrigin());
  for (const std::unique_ptr<CCCPacket>& p : store.Packets()) {
    if (!p) break;  // the list stops at an empty entry as well
    tracker.Apply(*p);
  }
}

}  // namespace qv
