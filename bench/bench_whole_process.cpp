// Whole-process speed and memory, the way a user or a script meets the programs, each figure a ratio
// measured in one run (rounds alternate, each side takes its best, so a slow spell weighs on both):
//   bench_whole_process [--cli PATH] [--captures DIR] [--mb N] [--dir DIR] [--keep]
//                       [--rounds N] [--only small|long|stress|window|memory]
// 1. `quorvane-cli stats` of each capture in DIR (default ../shared/captures beside the source tree, when
//    there) against `cat` of the same file: at most 1.5.
// 2. `long` (N MiB, default 256): `stats` against `cat` as a read rate: at least 0.5.
// 3. `stress`: messages per second of `stats`: at least 1,000,000; on two cores (cpus 0 and 1) the default
//    decode against the one-thread decode (QV_DECODE_THREADS=1): not slower.
// 4. The window (bench_window_open, offscreen) opening `long` and `stress` until the list is built, against
//    `stats` of the same file: at most 1.5; the stress list scrolled a page and a row at a time: every step
//    within a frame (16 ms).
// 5. Peak memory of `stats` on `long` and `stress` against the one-thread decode: at most 1.10.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_capture_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  double seconds = -1;  // -1: it could not be started or failed
  long peakKiB = 0;
  std::string out;  // the first line of its standard output, when asked for
};

// Runs argv with its output to /dev/null (or the first line into `out`), optionally on cpus 0 and 1 and
// with extra environment entries; wall time from spawn to reaped.
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              bool twoCores = false, bool captureOut = false) {
  RunResult r;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  for (const std::string& e : env) envText.push_back(e);
  std::vector<char*> envp;
  for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int pipeFd[2] = {-1, -1};
  if (captureOut && ::pipe(pipeFd) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (captureOut)
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  cpu_set_t old;
  CPU_ZERO(&old);
  sched_getaffinity(0, sizeof old, &old);
  if (twoCores) {
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    sched_setaffinity(0, sizeof two, &two);  // inherited by the child
  }
  pid_t pid = -1;
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  if (twoCores) sched_setaffinity(0, sizeof old, &old);
  posix_spawn_file_actions_destroy(&fa);
  if (captureOut) ::close(pipeFd[1]);
  if (rc != 0) {
    if (captureOut) ::close(pipeFd[0]);
    return r;
  }
  if (captureOut) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  const auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.seconds = std::chrono::duration<double>(t1 - t0).count();
  r.peakKiB = ru.ru_maxrss;
  return r;
}

// Best of `rounds` for each command, their rounds alternating.
struct Best {
  double a = 1e9, b = 1e9;
  long peakA = 0, peakB = 0;
  bool ok = true;
};
Best Alternate(int rounds, const std::vector<std::string>& a, const std::vector<std::string>& b,
               const std::vector<std::string>& envA = {}, const std::vector<std::string>& envB = {},
               bool twoCores = false) {
  Best best;
  for (int i = 0; i < rounds; ++i) {
    const RunResult ra = Run(a, envA, twoCores);
    const RunResult rb = Run(b, envB, twoCores);
    if (ra.seconds < 0 || rb.seconds < 0) {
      best.ok = false;
      return best;
    }
    best.a = std::min(best.a, ra.seconds);
    best.b = std::min(best.b, rb.seconds);
    best.peakA = std::max(best.peakA, ra.peakKiB);
    best.peakB = std::max(best.peakB, rb.peakKiB);
  }
  return best;
}

long long PacketsOf(const std::string& cli, const std::string& file) {
  const RunResult r = Run({cli, "stats", file}, {}, false, true);
  const size_t at = r.out.find("\npackets");
  if (at == std::string::npos) return -1;
  return std::atoll(r.out.c_str() + r.out.find_first_of("0123456789", at));
}

std::vector<std::string> misses;
void Check(bool met, const std::string& what) {
  if (!met) misses.push_back(what);
}
int Finish();

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = fs::absolute(argv[0]).parent_path();
  std::string cli = (self / ".." / "cli" / "quorvane-cli").lexically_normal().string();
  std::string captures = (fs::path(QV_SOURCE_DIR) / ".." / "shared" / "captures").lexically_normal().string();
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--cli"))
      cli = argv[++i];
    else if (!std::strcmp(argv[i], "--captures"))
      captures = argv[++i];
    else if (!std::strcmp(argv[i], "--rounds"))
      rounds = std::max(1, std::atoi(argv[++i]));
  }
  const qv::bench::SynthOptions synth = qv::bench::ParseSynthOptions(argc, argv, 256);
  if (!fs::exists(cli)) {
    std::fprintf(stderr, "bench_whole_process: no %s (--cli PATH)\n", cli.c_str());
    return 2;
  }
  const std::string cat = "/bin/cat";

  auto want = [&synth](const char* part) { return synth.only.empty() || synth.only == part; };
  // 1. Small captures: start-up is most of the time.
  if (want("small"))
    std::printf("1. stats of each real capture against cat of it (best of 20 each, alternating)\n");
  std::error_code ec;
  std::vector<std::string> small;
  for (const auto& e : fs::directory_iterator(captures, ec))
    if (e.path().extension() == ".plc") small.push_back(e.path().string());
  std::sort(small.begin(), small.end());
  if (!want("small"))
    small.clear();
  else if (small.empty())
    std::printf("   no captures in %s: skipped\n", captures.c_str());
  for (const std::string& f : small) {
    const Best b = Alternate(20, {cat, f}, {cli, "stats", f});
    if (!b.ok) {
      std::printf("   %s: a run failed\n", f.c_str());
      Check(false, "1 (" + fs::path(f).filename().string() + " failed)");
      continue;
    }
    const double ratio = b.b / b.a;
    std::printf("   %-44s cat %6.2f ms  stats %6.2f ms  ratio %.2f (target at most 1.5)\n",
                fs::path(f).filename().string().c_str(), b.a * 1e3, b.b * 1e3, ratio);
    Check(ratio <= 1.5, "1 (" + fs::path(f).filename().string() + ")");
  }

  // The large synthesized captures, kept between runs under their size's name.
  if (!want("long") && !want("stress") && !want("window") && !want("memory")) return Finish();
  std::string big[2];
  const char* scenarios[2] = {"long", "stress"};
  for (int k = 0; k < 2; ++k) {
    big[k] = synth.dir + "/bench_whole_" + scenarios[k] + "_" + std::to_string(synth.mb) + ".plc";
    if (!fs::exists(big[k])) {
      std::printf("synthesizing %s ...\n", big[k].c_str());
      std::fflush(stdout);
      const std::string part = big[k] + ".part";
      if (!qv::bench::WriteScenarioCapture(part, scenarios[k], synth.mb, "bench_whole_process")) return 2;
      fs::rename(part, big[k], ec);
    }
  }
  const std::vector<std::string> oneThread = {"QV_DECODE_THREADS=1"};

  // 2. long: decode against a plain read.
  if (want("long")) {
    const double mib = static_cast<double>(fs::file_size(big[0], ec)) / (1 << 20);
    Best longRun = Alternate(rounds, {cat, big[0]}, {cli, "stats", big[0]});
    const double longRatio = longRun.a / longRun.b;
    std::printf("2. long, %.0f MiB: cat %.0f MiB/s, stats %.0f MiB/s, ratio %.3f (target at least 0.5)\n",
                mib, mib / longRun.a, mib / longRun.b, longRatio);
    Check(longRun.ok && longRatio >= 0.5, "2");
  }

  // 3. stress: messages per second; on two cores against the one-thread decode.
  Best stress;
  if (want("stress")) {
    const long long packets = PacketsOf(cli, big[1]);
    stress = Alternate(rounds, {cli, "stats", big[1]}, {cli, "stats", big[1]}, {}, oneThread);
    const double rate = static_cast<double>(packets) / stress.a;
    std::printf("3. stress, %lld messages: %.0f messages/s (target at least 1000000); one thread %.0f/s\n",
                packets, rate, static_cast<double>(packets) / stress.b);
    Check(stress.ok && rate >= 1e6, "3 (rate)");
    Best two = Alternate(rounds, {cli, "stats", big[1]}, {cli, "stats", big[1]}, {}, oneThread, true);
    std::printf("   on cpus 0 and 1: %.3f s, one thread %.3f s, ratio %.3f (target at most 1.05)\n", two.a,
                two.b, two.a / two.b);
    Check(two.ok && two.a / two.b <= 1.05, "3 (two cores)");
  }

  // 4. The window's open of the same files (offscreen, bench_window_open beside this program) against stats,
  // and the list's scroll steps within a frame.
  if (want("window")) {
    const std::string window = (self / "bench_window_open").string();
    if (!fs::exists(window)) {
      std::printf("4. window: no %s (built with the GUI)\n", window.c_str());
      Check(false, "4 (not measured)");
    }
    for (int k = 0; k < 2 && fs::exists(window); ++k) {
      // The open alone: the scroll steps are measured below.
      const Best w = Alternate(rounds, {window, big[k], "--steps", "0"}, {cli, "stats", big[k]});
      const double ratio = w.a / w.b;
      std::printf("4. window opens %s: %.3f s, stats %.3f s, ratio %.2f (target at most 1.5)\n", scenarios[k],
                  w.a, w.b, ratio);
      Check(w.ok && ratio <= 1.5, std::string("4 (open ") + scenarios[k] + ")");
    }
    if (fs::exists(window)) {
      // The list of the dense file, a page and a row at a time, each step painted: within a frame (16 ms).
      const RunResult r = Run({window, big[1]}, {}, false, true);
      double worst = 0;
      bool found = true;
      for (const char* what : {"page step worst ", "row step worst "}) {
        const size_t at = r.out.find(what);
        found = found && at != std::string::npos;
        if (at != std::string::npos)
          worst = std::max(worst, std::atof(r.out.c_str() + at + std::strlen(what)));
      }
      std::printf(
          "   scrolling the stress list a page and a row at a time: worst step %.2f ms (target at most 16)\n",
          worst);
      Check(found && worst <= 16.0, "4 (scroll)");
    }
  }

  // 5. Peak memory against the one-thread decode.
  for (int k = 0; k < 2 && want("memory"); ++k) {
    const Best m = Alternate(1, {cli, "stats", big[k]}, {cli, "stats", big[k]}, {}, oneThread);
    const double ratio = static_cast<double>(m.peakA) / static_cast<double>(std::max(m.peakB, 1L));
    std::printf(
        "5. peak memory decoding %s: %.1f MiB, one thread %.1f MiB, ratio %.3f (target at most 1.10)\n",
        scenarios[k], m.peakA / 1024.0, m.peakB / 1024.0, ratio);
    Check(m.ok && ratio <= 1.10, std::string("5 (") + scenarios[k] + ")");
  }

  if (!synth.keep)
    for (const std::string& f : big) fs::remove(f, ec);
  return Finish();
}

namespace {
int Finish() {
  if (misses.empty()) {
    std::printf("all targets met\n");
    return 0;
  }
  std::printf("TARGET MISSED:");
  for (const std::string& m : misses) std::printf(" %s", m.c_str());
  std::printf("\n");
  return 1;
}
}  // namespace
