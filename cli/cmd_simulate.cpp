// quorvane-cli simulate SCENARIO -o FILE.plc [--seconds N | --mb N] [--seed S]
// Writes a synthesized record file: the scenario's traffic as the probe would have delivered it.
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "core/sim/sim_scenario.h"

namespace qv::cli {
namespace {

std::string ScenarioList() {
  std::string s;
  for (const auto& n : qv::sim::ScenarioNames()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

int RunSimulate(const Args& args) {
  ArgCursor cur{args};
  std::string scenarioName, output;
  double seconds = 0, megabytes = 0;
  long long seed = 1;
  bool haveSeconds = false, haveMb = false;
  while (!cur.Done()) {
    std::string a = cur.Next();
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!cur.Value(output) || output.empty()) return UsageError("simulate: " + a + " needs a file name");
    } else if (a == "--seconds") {
      if (!cur.Value(v) || !ParseDouble(v, seconds) || !(seconds > 0) || seconds > 1e7)
        return UsageError("simulate: --seconds needs a positive number");
      haveSeconds = true;
    } else if (a == "--mb") {
      if (!cur.Value(v) || !ParseDouble(v, megabytes) || !(megabytes > 0) || megabytes > 1e6)
        return UsageError("simulate: --mb needs a positive number");
      haveMb = true;
    } else if (a == "--seed") {
      if (!cur.Value(v) || !ParseInt64(v, seed) || seed < 0)
        return UsageError("simulate: --seed needs a number of 0 or more");
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("simulate: unknown option '" + a + "'");
    } else if (scenarioName.empty()) {
      scenarioName = a;
    } else {
      return UsageError("simulate: unexpected argument '" + a + "'");
    }
  }
  if (scenarioName.empty()) return UsageError("simulate: no scenario given (" + ScenarioList() + ")");
  if (output.empty()) return UsageError("simulate: no output file given (-o FILE.plc)");
  if (haveSeconds && haveMb) return UsageError("simulate: give --seconds or --mb, not both");
  auto scenario = qv::sim::MakeScenario(scenarioName, static_cast<uint64_t>(seed));
  if (!scenario)
    return UsageError("simulate: unknown scenario '" + scenarioName + "' (" + ScenarioList() + ")");

  qv::sim::GeneratorConfig base;
  base.seed = static_cast<uint64_t>(seed);
  qv::sim::CSimSession session(std::move(scenario), base);
  qv::sim::RecordLimits limits;
  if (haveSeconds) limits.durationUs = static_cast<int64_t>(std::llround(seconds * 1e6));
  if (haveMb) limits.maxBytes = static_cast<uint64_t>(std::llround(megabytes * 1048576.0));
  if (limits.maxBytes > 0 && limits.maxBytes < qv::sim::kFrameSize) limits.maxBytes = qv::sim::kFrameSize;
  bool tty = StderrIsTerminal();
  int lastPercent = -1;
  if (tty) {
    limits.progress = [&](uint64_t bytes, int64_t us) {
      int pct = limits.maxBytes > 0     ? static_cast<int>(bytes * 100 / limits.maxBytes)
                : limits.durationUs > 0 ? static_cast<int>(us * 100 / limits.durationUs)
                                        : -1;
      if (pct != lastPercent && pct >= 0) std::fprintf(stderr, "\rSimulating... %d%%", pct);
      lastPercent = pct;
    };
  }
  qv::sim::RecordResult result;
  std::string error;
  bool ok = qv::sim::WriteScenarioRecord(output, session, limits, result, error);
  if (tty && lastPercent >= 0) std::fprintf(stderr, "\n");
  if (!ok) return IoError(error);
  std::printf("%s: %s, %.3f s, %llu messages, %llu capture bytes\n", output.c_str(), scenarioName.c_str(),
              static_cast<double>(result.durationUs) / 1e6, static_cast<unsigned long long>(result.messages),
              static_cast<unsigned long long>(result.captureBytes));
  return 0;
}

const Registration reg{"simulate", "simulate SCENARIO -o FILE.plc [--seconds N | --mb N] [--seed S]",
                       &RunSimulate};

}  // namespace
}  // namespace qv::cli
