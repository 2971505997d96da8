// Decode-pass throughput against a plain read of the same file, measured in one run.
//   bench_decode [--mb N] [--dir DIR] [--keep] [--only long|stress]
// Makes a `long` and a `stress` capture of N MiB (default 256) with the synthesizer, then times reading each
// with read(2) into a 1 MiB buffer and decoding it with the document's decode passes (which use a helper
// thread next to the calling one).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_capture_file.h"
#include "core/capture/pl_doc.h"
#include "core/sim/sim_scenario.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One pass of read(2) calls into a 1 MiB buffer over the whole file.
double PlainRead(const std::string& path, uint64_t& bytes) {
  std::vector<char> buf(1 << 20);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  auto t0 = std::chrono::steady_clock::now();
  bytes = 0;
  ssize_t r;
  unsigned sum = 0;
  while ((r = ::read(fd, buf.data(), buf.size())) > 0) {
    bytes += static_cast<uint64_t>(r);
    sum += static_cast<unsigned char>(buf[0]);
  }
  auto t1 = std::chrono::steady_clock::now();
  ::close(fd);
  if (sum == 1) std::printf(" ");
  return Seconds(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
  const auto [mb, dir, keep, only] = qv::bench::ParseSynthOptions(argc, argv, 256);
  std::printf("sample record: %zu bytes (target at most 32)\n", sizeof(CVbusInfo));
  bool ok = sizeof(CVbusInfo) <= 32;
  for (const char* scenario : {"long", "stress"}) {
    if (!only.empty() && only != scenario) continue;
    const std::string path = dir + "/bench_decode_" + scenario + ".plc";
    auto g0 = std::chrono::steady_clock::now();
    if (!qv::bench::WriteScenarioCapture(path, scenario, mb, "bench_decode")) return 2;
    auto g1 = std::chrono::steady_clock::now();
    // Read and decode rounds alternate, best of five each, so that a slow spell of a shared machine
    // weighs on both sides of the ratio.
    uint64_t bytes = 0;
    double tRead = 1e9, tDecode = 1e9;
    int64_t packets = 0, samples = 0, withEdges = 0;
    for (int round = 0; round < 5; ++round) {
      tRead = std::min(tRead, PlainRead(path, bytes));
      CPLDoc doc;
      auto t0 = std::chrono::steady_clock::now();
      doc.OpenDocument(path);
      auto t1 = std::chrono::steady_clock::now();
      tDecode = std::min(tDecode, Seconds(t0, t1));
      packets = doc.store.PacketCount();
      samples = doc.store.SampleCount();
      withEdges = 0;
      for (const auto& p : doc.store.Packets()) withEdges += p->edges ? 1 : 0;
    }
    const double mib = static_cast<double>(bytes) / (1 << 20);
    const double ratio = (mib / tDecode) / (mib / tRead);
    std::printf("%s: %.0f MiB, %lld messages, %lld samples (made in %.1f s)\n", scenario, mib,
                static_cast<long long>(packets), static_cast<long long>(samples), Seconds(g0, g1));
    std::printf("  plain read   %8.1f MiB/s\n", mib / tRead);
    std::printf("  decode pass  %8.1f MiB/s  ratio to plain read %.3f%s\n", mib / tDecode, ratio,
                std::strcmp(scenario, "long") == 0 ? " (target at least 0.125)" : "");
    std::printf("  messages decoded per second: %.0f%s\n", static_cast<double>(packets) / tDecode,
                std::strcmp(scenario, "stress") == 0 ? " (target at least 100000)" : "");
    std::printf("  packets still holding an edge array: %lld (target 0)\n",
                static_cast<long long>(withEdges));
    ok = ok && withEdges == 0;
    // The idle-heavy capture is held to the read ratio, the dense one to its message rate.
    if (!std::strcmp(scenario, "long")) ok = ok && ratio >= 0.125;
    if (!std::strcmp(scenario, "stress")) ok = ok && static_cast<double>(packets) / tDecode >= 100000;
    if (!keep) std::filesystem::remove(path);
  }
  std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
