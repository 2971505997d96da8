#pragma once
// A record file made by the synthesizer for the window's tests: one scenario, one seed.
#include <QString>
#include <string>

#include "core/sim/sim_scenario.h"

namespace qv::test {

// True when the file was written and holds at least one message.
// `durationUs` 0 records the scenario's default span.
inline bool WriteSimCapture(const QString& path, const char* scenario = "negotiate", uint64_t seed = 7,
                            int64_t durationUs = 0) {
  qv::sim::CSimSession session(qv::sim::MakeScenario(scenario, seed));
  qv::sim::RecordLimits limits;
  limits.durationUs = durationUs;
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path.toStdString(), session, limits, result, error) &&
         result.messages > 0;
}

// folder/live.plc of the "live" scenario (negotiation, VDMs, a power role swap and EPR entry with a chunked
// EPR_Source_Capabilities); the path, or empty when it could not be written.
inline std::string WriteLiveCapture(const QString& folder, int64_t durationUs = 1800000) {
  const QString path = folder + QStringLiteral("/live.plc");
  return WriteSimCapture(path, "live", 1, durationUs) ? path.toStdString() : std::string();
}

}  // namespace qv::test
