#pragma once
// A record file made by the synthesizer for the window's tests: one scenario, one seed.
#include <QString>
#include <string>

#include "core/sim/sim_scenario.h"

namespace qv::test {

// True when the file was written and holds at least one message.
inline bool WriteSimCapture(const QString& path, const char* scenario = "negotiate", uint64_t seed = 7) {
  qv::sim::CSimSession session(qv::sim::MakeScenario(scenario, seed));
  qv::sim::RecordLimits limits;
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path.toStdString(), session, limits, result, error) && result.messages > 0;
}

}  // namespace qv::test
