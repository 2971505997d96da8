#pragma once
// The capture store's limits and the decode options as the settings give them. Header-only on purpose: the
// settings library does not need the capture engine, and the capture engine does not need the settings; only
// a front end that has both includes this.
#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"
#include "core/settings/app_settings.h"

namespace qv {

inline StoreLimits MakeStoreLimits(const AppSettings& s) {
  StoreLimits limits;
  limits.maxPackets = s.recordMaxPDPacketCount;
  limits.maxSamples = s.recordMaxVbusInfoCount;
  limits.autoRemovePackets = s.recordPDPacketAutoRemove;
  limits.autoRemoveSamples = s.recordVbusInfoAutoRemove;
  limits.memoryBudget =
      s.recordMemoryLimitMB > 0 ? static_cast<uint64_t>(s.recordMemoryLimitMB) << 20 : DefaultMemoryBudget();
  return limits;
}

// How the decode reads runs, as the settings give it.
inline DecodeOptions MakeDecodeOptions(const AppSettings& s) {
  DecodeOptions o;
  o.tolerant = s.decodeTolerant;
  return o;
}

}  // namespace qv
