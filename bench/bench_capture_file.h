#pragma once
// The record file a benchmark reads: the one named on its command line, or a capture of a scenario that is
// synthesized once into the temp folder and reused by later runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/sim/sim_scenario.h"

namespace qv::bench {

// argv[1] when given; otherwise `fileName` in the temp folder "qv_<bench>", made from `scenario` (seed 1)
// within `limits` when it is not there yet. Empty, with the reason on stderr, when it cannot be made.
inline std::string CaptureFile(int argc, char** argv, const char* bench, const char* scenario,
                               const char* fileName, const qv::sim::RecordLimits& limits) {
  namespace fs = std::filesystem;
  if (argc > 1) return argv[1];
  const fs::path dir = fs::temp_directory_path() / (std::string("qv_") + bench);
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string path = (dir / fileName).string();
  if (fs::exists(path)) return path;
  std::printf("synthesizing a `%s` capture at %s ...\n", scenario, path.c_str());
  // Written beside its final name, so that a run stopped half-way leaves no file a later run would take.
  const std::string partial = path + ".part";
  qv::sim::RecordResult result;
  std::string error;
  if (!qv::sim::WriteScenarioRecord(partial, scenario, 1, limits, result, error)) {
    std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
    return {};
  }
  fs::rename(partial, path, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s: %s\n", bench, path.c_str(), ec.message().c_str());
    return {};
  }
  return path;
}

// `scenario` (seed 1) written to `path` until the record file holds `mb` MiB, however much device time that
// takes. False, with the reason on stderr, when it cannot be written.
inline bool WriteScenarioCapture(const std::string& path, const char* scenario, int mb, const char* bench) {
  qv::sim::RecordLimits limits;
  limits.maxBytes = static_cast<uint64_t>(mb) << 20;
  qv::sim::RecordResult result;
  std::string error;
  if (qv::sim::WriteScenarioRecord(path, scenario, 1, limits, result, error)) return true;
  std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
  return false;
}

// The options of the benches that synthesize their own captures: --mb N, --dir DIR, --keep, --only NAME.
struct SynthOptions {
  int mb = 0;                                                         // the size of each capture, in MiB
  std::string dir = std::filesystem::temp_directory_path().string();  // where the captures are written
  bool keep = false;                                                  // leave them there afterwards
  std::string only;                                                   // one scenario of several
};

inline SynthOptions ParseSynthOptions(int argc, char** argv, int defaultMb) {
  SynthOptions o;
  o.mb = defaultMb;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mb") && i + 1 < argc)
      o.mb = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
      o.dir = argv[++i];
    else if (!std::strcmp(argv[i], "--keep"))
      o.keep = true;
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
      o.only = argv[++i];
  }
  return o;
}

}  // namespace qv::bench
