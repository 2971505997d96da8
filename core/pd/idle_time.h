#pragma once
// Idle time of a message: the gap from the end of the previous message in the store to its start, measured
// over every message in store order (hidden or not), with times relative to the store's time origin. The
// message list, the decode output and the export all fill `idleTime` through here.
#include <cstdint>

#include "core/capture/capture_records.h"

class CCaptureStore;

namespace qv {

class CIdleTimeTracker {
 public:
  explicit CIdleTimeTracker(uint64_t timeOrigin = 0) : origin(timeOrigin) {}
  // Starts over (first message, or after the list was emptied or the origin changed).
  void Reset(uint64_t timeOrigin) {
    origin = timeOrigin;
    previousEnd = 0;
  }
  // Writes p.idleTime (a signed difference, stored in the unsigned field) and moves past p.
  void Apply(CCCPacket& p);
  int64_t PreviousEnd() const { return previousEnd; }

 private:
  uint64_t origin = 0;
  int64_t previousEnd = 0;
};

// Fills idleTime of every message of the store, in store order, under the store's lock.
void FillIdleTimes(CCaptureStore& store);

}  // namespace qv
