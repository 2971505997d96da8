/*
 * Maps scenario names to their builders, couples a scenario with a generator it configured, and
 * streams a session into a record file. A session always lets its scenario queue events up to a
 * time before the generator renders that time. WriteScenarioRecord drives a session in 100 ms
 * steps, or 1 ms steps near a size limit, writing each step's frames at once and rewriting the
 * header with the final byte count at the end.
 */
#include "core/sim/sim_scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/sim/scenario_library.h"

namespace qv::sim {

namespace {
// Configure works on a copy of base; the four fields restored below override whatever it set for
// them.
GeneratorConfig Configured(const CSimScenario& scenario, const GeneratorConfig& base) {
  GeneratorConfig cfg = base;
  scenario.Configure(cfg);
  // What the caller chose stays.
  cfg.seed = base.seed;
  cfg.tickDivider = base.tickDivider;
  cfg.startDeviceUs = base.startDeviceUs;
  cfg.recordSent = base.recordSent;
  return cfg;
}

// Every scenario by name, in the order the CLI's help and the tests list them.
struct ScenarioEntry {
  const char* name;
  std::unique_ptr<CSimScenario> (*make)(uint64_t seed);
};
constexpr ScenarioEntry kScenarios[] = {
    {"negotiate", MakeNegotiateScenario}, {"long", MakeLongScenario},         {"stress", MakeStressScenario},
    {"live", MakeLiveScenario},           {"plug", MakePlugScenario},         {"swap", MakeSwapScenario},
    {"faults", MakeFaultsScenario},       {"extended", MakeExtendedScenario}, {"powers", MakePowersScenario},
};
}  // namespace

const std::vector<std::string>& ScenarioNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const ScenarioEntry& e : kScenarios) all.emplace_back(e.name);
    return all;
  }();
  return names;
}

// Exact, case-sensitive match; an unknown name gives nullptr and builds nothing.
std::unique_ptr<CSimScenario> MakeScenario(const std::string& name, uint64_t seed) {
  for (const ScenarioEntry& e : kScenarios)
    if (name == e.name) return e.make(seed);
  return nullptr;
}

// generator is built from *scenario, so sc must not be null and scenario must stay declared before
// generator.
CSimSession::CSimSession(std::unique_ptr<CSimScenario> sc, const GeneratorConfig& base)
    : scenario(std::move(sc)), generator(Configured(*scenario, base)) {}

void CSimSession::GenerateUntil(int64_t timeUs, std::vector<uint8_t>& out) {
  scenario->Schedule(generator, timeUs);
  generator.GenerateUntil(timeUs, out);
}

bool WriteScenarioRecord(const std::string& path, CSimSession& session, const RecordLimits& limits,
                         RecordResult& result, std::string& error) {
  result = {};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  auto fail = [&](const char* what) {
    error = std::string(what) + " " + path + ": " + std::strerror(errno);
    std::fclose(f);
    return false;
  };
  // A placeholder reserves the header space; it is rewritten once the capture length is known.
  auto header = EmptyHeaderBlock();
  if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) return fail("cannot write");

  constexpr int64_t kStepUs = 100000;
  constexpr int64_t kFineStepUs = 1000;
  // Rounded down to whole frames: with 64-byte frames, 1000 becomes 960.
  const uint64_t maxBytes = limits.maxBytes / kFrameSize * kFrameSize;
  // A duration wins; a size limit alone runs until the limit stops the loop; neither gives the
  // scenario's default length.
  int64_t end = limits.durationUs > 0 ? limits.durationUs
                : limits.maxBytes > 0 ? std::numeric_limits<int64_t>::max()
                                      : session.Scenario().DefaultDurationUs();
  std::vector<uint8_t> buf;
  buf.reserve(1 << 20);
  int64_t t = 0;
  uint64_t lastStepBytes = 0;
  bool fine = false, done = false;
  while (!done) {
    // Close to a size limit, take small steps so that the cut falls near the end of what was generated.
    fine = fine || (maxBytes > 0 && maxBytes - result.captureBytes < 2 * lastStepBytes + 4096);
    // Once fine, steps stay fine; the switch comes when the room left is under twice the last
    // step's output plus 4096 bytes.
    int64_t step = fine ? kFineStepUs : kStepUs;
    t = end - t > step ? t + step : end;
    session.GenerateUntil(t, buf);
    if (t >= end) {
      // The frame in progress is flushed only at the planned end, not on a size cut.
      session.Finish(buf);
      done = true;
    }
    if (maxBytes > 0 && result.captureBytes + buf.size() >= maxBytes) {
      // Keeps exactly the room left up to maxBytes; the rest of the step is dropped.
      buf.resize(maxBytes - result.captureBytes);
      done = true;
    }
    if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) return fail("cannot write");
    result.captureBytes += buf.size();
    lastStepBytes = buf.size();
    buf.clear();
    if (limits.progress) limits.progress(result.captureBytes, t);
  }
  result.durationUs = t;
  // Counts messages whose first edge was generated, which can include some beyond a size cut.
  result.messages = session.Generator().MessagesStarted();
  header = FinishedHeaderBlock(limits.firmwareVersion, PackSerialNumber(limits.serialNumber.c_str()),
                               result.captureBytes);
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), f) != header.size())
    return fail("cannot write");
  // fclose can report a buffered write that failed, so its result is checked too.
  if (std::fclose(f) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteScenarioRecord(const std::string& path, const std::string& scenario, uint64_t seed,
                         const RecordLimits& limits, RecordResult& result, std::string& error) {
  std::unique_ptr<CSimScenario> script = MakeScenario(scenario, seed);
  if (!script) {
    result = {};
    error = "unknown scenario '" + scenario + "'";
    return false;
  }
  // Only the seed is set; the other base fields keep their GeneratorConfig defaults.
  GeneratorConfig base;
  base.seed = seed;
  CSimSession session(std::move(script), base);
  return WriteScenarioRecord(path, session, limits, result, error);
}

}  // namespace qv::sim
