// Hostile record files against real traffic, measured in one run.
//   bench_hostile [--mb N] [--dir DIR] [--keep]
// Makes a busy simulated capture (`stress`) and hostile files of about N MiB each (default 16): the lines'
// clocks far apart, a flipped stamp bit on a busy line, dense short runs, runs of doubtful cells, nothing
// but samples. Decodes each with the document (best of three) and prints the speed, its ratio to the real
// traffic's, the messages, and what the store holds per message and per input byte. The target: at least a
// tenth of the real traffic's speed in bytes or in messages (a file of many more messages a byte is held to
// the message rate, which the memory it needs bounds anyway).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_capture_file.h"
#include "core/capture/pl_doc.h"
#include "core/sim/hostile_records.h"
#include "core/sim/sim_scenario.h"

namespace {

struct Figures {
  double mibPerSecond = 0;
  double messagesPerSecond = 0;
  int64_t messages = 0;
  uint64_t storeBytes = 0;
  double fileMib = 0;
  bool stopped = false;
};

Figures Decode(const std::string& path) {
  Figures f;
  f.fileMib = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    CPLDoc doc;
    const auto t0 = std::chrono::steady_clock::now();
    doc.OpenDocument(path);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    f.messages = doc.store.PacketCount();
    f.storeBytes = doc.store.MemoryUsed();
    f.stopped = doc.openNotice.Stopped();
  }
  f.mibPerSecond = f.fileMib / best;
  f.messagesPerSecond = static_cast<double>(f.messages) / best;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const qv::bench::SynthOptions options = qv::bench::ParseSynthOptions(argc, argv, 16);
  const int mb = options.mb;
  const std::string& dir = options.dir;
  const bool keep = options.keep;
  const int frames = mb * (1 << 20) / 64;

  const std::string realPath = dir + "/bench_hostile_real.plc";
  if (!qv::bench::WriteScenarioCapture(realPath, "stress", mb, "bench_hostile")) return 2;
  const Figures real = Decode(realPath);
  std::printf(
      "%-34s %8.1f MiB/s  %9lld messages  %6.0f bytes/message\n", "real traffic (stress)", real.mibPerSecond,
      static_cast<long long>(real.messages),
      real.messages ? static_cast<double>(real.storeBytes) / static_cast<double>(real.messages) : 0.0);
  if (!keep) std::filesystem::remove(realPath);

  bool ok = true;
  const struct {
    const char* name;
    qv::sim::HostileShape shape;
  } shapes[] = {
      {"far-apart line clocks", qv::sim::HostileShape::kFarApartBases},
      {"flipped stamp bit, busy line", qv::sim::HostileShape::kFlippedStampBit},
      {"dense short runs", qv::sim::HostileShape::kDenseShortRuns},
      {"runs of doubtful cells", qv::sim::HostileShape::kAmbiguousRuns},
      {"nothing but samples", qv::sim::HostileShape::kManySamples},
  };
  for (const auto& s : shapes) {
    const std::string path = dir + "/bench_hostile_" + std::to_string(static_cast<int>(s.shape)) + ".plc";
    if (!qv::sim::WriteHostileRecord(path, s.shape, frames)) {
      std::fprintf(stderr, "bench_hostile: cannot write %s\n", path.c_str());
      return 2;
    }
    const Figures f = Decode(path);
    const double ratio =
        std::max(f.mibPerSecond / real.mibPerSecond, f.messagesPerSecond / real.messagesPerSecond);
    std::printf(
        "%-34s %8.1f MiB/s  %9lld messages  %6.0f bytes/message  %5.1f store bytes per file byte  "
        "ratio to real %.2f (target at least 0.1)%s\n",
        s.name, f.mibPerSecond, static_cast<long long>(f.messages),
        f.messages ? static_cast<double>(f.storeBytes) / static_cast<double>(f.messages) : 0.0,
        static_cast<double>(f.storeBytes) / (f.fileMib * (1 << 20)), ratio,
        f.stopped ? "  (stopped at the memory limit)" : "");
    ok = ok && ratio >= 0.1;
    if (!keep) std::filesystem::remove(path);
  }
  std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
