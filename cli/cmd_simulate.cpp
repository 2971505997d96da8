// quorvane-cli simulate SCENARIO -o FILE.plc [--seconds N | --mb N] [--seed S]
// Writes a synthesized record file: the scenario's traffic as the probe would have delivered it.
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "core/sim/sim_scenario.h"

namespace qv::cli {
namespace {

// Joins the scenario names with ", " for the help text and error messages.
std::string ScenarioList() {
  std::string s;
  for (const auto& n : qv::sim::ScenarioNames()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

constexpr char kUsage[] = "simulate SCENARIO -o FILE.plc [--seconds N | --mb N] [--seed S] [--force]";

// What each option needs, said when it is missing or wrong.
std::string Needs(const std::string& option) {
  // Serves both as the parser's missing-value message and as the message for a bad value below.
  if (option == "-o" || option == "--output") return "simulate: " + option + " needs a file name";
  if (option == "--seed") return "simulate: --seed needs a number of 0 or more";
  return "simulate: " + option + " needs a positive number";
}

int RunSimulate(const Args& args) {
  CCommandOptions o("simulate", kUsage,
                    "Writes a synthesized record file: the scenario's traffic as the probe would deliver it. "
                    "Scenarios: " +
                        ScenarioList() + ".");
  o.Add()("o,output", "the record file to write", Text(), "FILE.plc")(
      "seconds", "the capture's length in seconds", Text(), "N")(
      "mb", "the capture's size in MB", Text(), "N")("seed",
                                                     "the seed of the traffic's random choices (default 1)",
                                                     Text(), "S")("force", "replace an existing file");
  o.missingValue = Needs;
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  std::string scenarioName, output;
  double seconds = 0, megabytes = 0;
  // Without --seed the seed is 1, as the help says.
  long long seed = 1;
  const bool haveSeconds = o.Has("seconds"), haveMb = o.Has("mb");
  if (o.Has("output")) {
    output = o.Value("output");
    // An empty -o is refused here. A missing -o is refused after the scenario check.
    if (output.empty()) return UsageError(Needs("-o"));
  }
  // !(seconds > 0) also rejects NaN. The upper bounds keep the conversions below within range.
  if (haveSeconds && (!ParseDouble(o.Value("seconds"), seconds) || !(seconds > 0) || seconds > 1e7))
    return UsageError(Needs("--seconds"));
  if (haveMb && (!ParseDouble(o.Value("mb"), megabytes) || !(megabytes > 0) || megabytes > 1e6))
    return UsageError(Needs("--mb"));
  if (o.Has("seed") && (!ParseInt64(o.Value("seed"), seed) || seed < 0)) return UsageError(Needs("--seed"));
  if (o.Positional().size() > 1)
    return UsageError("simulate: unexpected argument '" + o.Positional()[1] + "'");
  if (!o.Positional().empty()) scenarioName = o.Positional()[0];
  if (scenarioName.empty()) return UsageError("simulate: no scenario given (" + ScenarioList() + ")");
  if (output.empty()) return UsageError("simulate: no output file given (-o FILE.plc)");
  // Exclusivity is checked after both values parse, so a malformed value is reported first.
  if (haveSeconds && haveMb) return UsageError("simulate: give --seconds or --mb, not both");
  // The existing-file check runs before the scenario is built.
  if (int rc = RefuseToReplace("simulate", output, o.Has("force")); rc != 0) return rc;
  // The same seed goes to the scenario and to the generator config.
  auto scenario = qv::sim::MakeScenario(scenarioName, static_cast<uint64_t>(seed));
  if (!scenario)
    return UsageError("simulate: unknown scenario '" + scenarioName + "' (" + ScenarioList() + ")");

  qv::sim::GeneratorConfig base;
  base.seed = static_cast<uint64_t>(seed);
  qv::sim::CSimSession session(std::move(scenario), base);
  qv::sim::RecordLimits limits;
  // 1.5 seconds becomes 1500000 microseconds.
  if (haveSeconds) limits.durationUs = static_cast<int64_t>(std::llround(seconds * 1e6));
  // One MB is 1048576 bytes, so "--mb 2" allows 2097152 bytes.
  if (haveMb) limits.maxBytes = static_cast<uint64_t>(std::llround(megabytes * 1048576.0));
  // A nonzero byte limit below one frame is raised to a single frame.
  if (limits.maxBytes > 0 && limits.maxBytes < qv::sim::kFrameSize) limits.maxBytes = qv::sim::kFrameSize;
  // Progress is drawn only when stderr is a terminal, so redirected output gets no "\r" lines.
  bool tty = StderrIsTerminal();
  int lastPercent = -1;
  if (tty) {
    limits.progress = [&](uint64_t bytes, int64_t us) {
      // The percentage comes from bytes under a byte limit, from time under a duration limit, and
      // is -1 otherwise. For example, 512 of 2048 bytes gives 25. A line is printed only when the
      // value changes, and "\r" overwrites the previous one.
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
  // The progress line is ended only if one was printed.
  if (tty && lastPercent >= 0) std::fprintf(stderr, "\n");
  if (!ok) return IoError(error);
  std::printf("%s: %s, %.3f s, %llu messages, %llu capture bytes\n", output.c_str(), scenarioName.c_str(),
              static_cast<double>(result.durationUs) / 1e6, static_cast<unsigned long long>(result.messages),
              static_cast<unsigned long long>(result.captureBytes));
  return 0;
}

const Registration reg{"simulate", kUsage, &RunSimulate};

}  // namespace
}  // namespace qv::cli
