#pragma once
// A record file of the simulator's "live" scenario (negotiation, VDMs, a power role swap and EPR entry with a
// chunked EPR_Source_Capabilities) for the window tests.
#include <QString>
#include <string>

#include "core/sim/sim_scenario.h"

inline std::string WriteLiveCapture(const QString& folder, int64_t durationUs = 1800000) {
  const std::string path = (folder + "/live.plc").toStdString();
  qv::sim::GeneratorConfig base;
  qv::sim::CSimSession session(qv::sim::MakeScenario("live", 1), base);
  qv::sim::RecordLimits limits;
  limits.durationUs = durationUs;
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path, session, limits, result, error) ? path : std::string();
}
