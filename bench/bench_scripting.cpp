// What scripts meet, each figure a ratio or a time measured in one run (rounds alternate, each side takes its
// best, so a slow spell of a shared machine weighs on both):
//   bench_scripting [--cli PATH] [--mb N] [--files N] [--rounds N]
// 1. `decode --format jsonl` (every key with its meaning) against `decode` (the text list) on `stress`
//    (N MiB, default 64), as message rates: at least 0.5.
// 2. Time to the first message line of `decode` on a 256 MiB `long` capture (the header line and one
//    message read from the pipe), against `quorvane-cli --version` as the program's own start: at most
//    50 ms.
// 3. `stats` over 1,000 small captures with --jobs (the machine's cores) against --jobs 1, as rates: at
//    least 0.7 x cores. The load average is printed beside it: other users' work lowers the figure.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/sim/sim_scenario.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts argv with its standard output into a pipe (returned in `out`) or /dev/null; stderr to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, int* out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int p[2] = {-1, -1};
  if (out != nullptr && ::pipe(p) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out != nullptr) {
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addclose(&fa, p[0]);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (out != nullptr) {
    ::close(p[1]);
    *out = p[0];
  }
  return rc == 0 ? pid : -1;
}

// Seconds from start to end of argv, output discarded; -1 when it failed.
double TimeRun(const std::vector<std::string>& argv) {
  const auto t0 = Clock::now();
  const pid_t pid = Spawn(argv, nullptr);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds until `lines` lines have come through the pipe; the program is then ended.
double TimeToLines(const std::vector<std::string>& argv, int lines) {
  int fd = -1;
  const auto t0 = Clock::now();
  const pid_t pid = Spawn(argv, &fd);
  if (pid < 0) return -1;
  double seconds = -1;
  char buf[4096];
  int seen = 0;
  for (ssize_t n; seen < lines && (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; i < n && seen < lines; ++i)
      if (buf[i] == '\n' && ++seen == lines)
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ::kill(pid, SIGTERM);
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seconds;
}

std::string Synthesize(const fs::path& dir, const char* scenario, double mb, const std::string& name) {
  const std::string path = (dir / name).string();
  if (fs::exists(path)) return path;
  qv::sim::RecordLimits limits;
  limits.maxBytes = static_cast<uint64_t>(mb * 1048576.0);
  qv::sim::RecordResult result;
  std::string error;
  const std::string partial = path + ".part";
  if (!qv::sim::WriteScenarioRecord(partial, scenario, 1, limits, result, error)) {
    std::fprintf(stderr, "bench_scripting: %s\n", error.c_str());
    return {};
  }
  fs::rename(partial, path);
  return path;
}

void Verdict(bool ok) { std::printf("  %s\n", ok ? "met" : "MISSED"); }

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = fs::absolute(argv[0]).parent_path();
  std::string cli = (self / ".." / "cli" / "quorvane-cli").lexically_normal().string();
  double mb = 64;
  int files = 1000, rounds = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--cli"))
      cli = argv[++i];
    else if (!std::strcmp(argv[i], "--mb"))
      mb = std::max(1.0, std::atof(argv[++i]));
    else if (!std::strcmp(argv[i], "--files"))
      files = std::max(2, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--rounds"))
      rounds = std::max(1, std::atoi(argv[++i]));
  }
  if (!fs::exists(cli)) {
    std::fprintf(stderr, "bench_scripting: no %s (--cli PATH)\n", cli.c_str());
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / "qv_bench_scripting";
  fs::create_directories(dir);
  int misses = 0;

  // 1. JSON with meaning against the text list.
  const std::string stress = Synthesize(dir, "stress", mb, "stress.plc");
  if (stress.empty()) return 2;
  double text = 1e9, json = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t = TimeRun({cli, "decode", stress}),
                 j = TimeRun({cli, "decode", "--format", "jsonl", stress});
    if (t < 0 || j < 0) return 2;
    text = std::min(text, t);
    json = std::min(json, j);
  }
  std::printf(
      "1. stress %.0f MiB: decode (text) %.3f s, decode --format jsonl %.3f s: jsonl at %.2f of the text "
      "rate (at least 0.5)\n",
      mb, text, json, text / json);
  Verdict(text / json >= 0.5);
  misses += text / json >= 0.5 ? 0 : 1;

  // 2. The first message line of a large capture.
  const std::string big = Synthesize(dir, "long", 256, "long256.plc");
  if (big.empty()) return 2;
  double first = 1e9, start = 1e9;
  for (int r = 0; r < rounds; ++r) {
    first = std::min(first, TimeToLines({cli, "decode", big}, 2));
    start = std::min(start, TimeRun({cli, "--version"}));
  }
  std::printf(
      "2. long 256 MiB: first message line of decode after %.1f ms (at most 50); the program's start "
      "(--version) %.1f ms\n",
      first * 1e3, start * 1e3);
  Verdict(first >= 0 && first <= 0.050);
  misses += first >= 0 && first <= 0.050 ? 0 : 1;

  // 3. stats over many small captures.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::string one = Synthesize(dir, "negotiate", 0.05, "small.plc");
  if (one.empty()) return 2;
  const fs::path many = dir / "many";
  fs::create_directories(many);
  std::vector<std::string> statsOne = {cli, "stats", "--jobs", "1"}, statsAll = {cli, "stats", "--jobs"};
  statsAll.push_back(std::to_string(cores));
  for (int i = 0; i < files; ++i) {
    const std::string path = (many / ("c" + std::to_string(i) + ".plc")).string();
    if (!fs::exists(path)) fs::copy_file(one, path);
    statsOne.push_back(path);
    statsAll.push_back(path);
  }
  double tOne = 1e9, tAll = 1e9;
  for (int r = 0; r < std::max(1, rounds / 2); ++r) {
    const double a = TimeRun(statsOne), b = TimeRun(statsAll);
    if (a < 0 || b < 0) return 2;
    tOne = std::min(tOne, a);
    tAll = std::min(tAll, b);
  }
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  const double speedup = tOne / tAll;
  std::printf(
      "3. stats over %d small captures: --jobs 1 %.3f s, --jobs %d %.3f s: %.2f times the one-job rate "
      "(at least %.1f = 0.7 x %d cores); load average %.1f %.1f %.1f\n",
      files, tOne, cores, tAll, speedup, 0.7 * cores, cores, load[0], load[1], load[2]);
  Verdict(speedup >= 0.7 * cores);
  misses += speedup >= 0.7 * cores ? 0 : 1;
  std::printf("%d missed\n", misses);
  return 0;
}
