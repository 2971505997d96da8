// Stitching a series of 4 x 256 MiB record files against a plain `cp` of the same bytes (each part copied
// to a scratch file), measured in the same run. Rounds alternate and each side takes its best, so a slow
// spell of a shared machine weighs on both. The target: stitching runs at >= 1/2 of the copy's speed.
//
// Usage: bench_stitch [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/tools/stitch_model.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A part of real size whose bytes are not all alike (no sparse or zero-page shortcuts).
bool WritePart(const std::string& path, uint64_t bytes, unsigned seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<uint32_t> block((1 << 20) / 4);
  uint32_t x = seed * 2654435761u + 1;
  bool ok = true;
  for (uint64_t done = 0; done < bytes && ok; done += block.size() * 4) {
    for (uint32_t& w : block) w = (x = x * 1664525u + 1013904223u);
    ok = std::fwrite(block.data(), 4, block.size(), f) == block.size();
  }
  return std::fclose(f) == 0 && ok;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path tmp = fs::temp_directory_path() / "qv_bench_stitch";
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  const uint64_t partBytes = uint64_t{256} << 20;
  std::vector<std::string> parts;
  for (unsigned i = 1; i <= 4; ++i) {
    parts.push_back((tmp / ("Series_000" + std::to_string(i) + ".plc")).string());
    if (!WritePart(parts.back(), partBytes, i)) {
      std::fprintf(stderr, "bench_stitch: cannot write %s\n", parts.back().c_str());
      return 2;
    }
  }
  const std::string out = (tmp / "Stitched_Series_0001-0004.plc").string();
  std::string cpCommand;
  for (size_t i = 0; i < parts.size(); ++i)
    cpCommand +=
        "cp " + Quote(parts[i]) + " " + Quote((tmp / ("copy" + std::to_string(i))).string()) + " && ";
  cpCommand += "true";

  double bestStitch = 1e9, bestCp = 1e9;
  for (int r = 0; r < rounds; ++r) {
    fs::remove(out);
    auto t0 = Clock::now();
    std::atomic<bool> abort{false};
    std::atomic<int32_t> progress{0};
    std::string error;
    if (!qv::StitchFiles(parts, out, false, {abort, progress}, error)) {
      std::fprintf(stderr, "bench_stitch: %s\n", error.c_str());
      return 2;
    }
    bestStitch = std::min(bestStitch, Seconds(t0, Clock::now()));
    fs::remove(out);

    for (size_t i = 0; i < parts.size(); ++i) fs::remove(tmp / ("copy" + std::to_string(i)));
    t0 = Clock::now();
    if (std::system(cpCommand.c_str()) != 0) {
      std::fprintf(stderr, "bench_stitch: cp failed\n");
      return 2;
    }
    bestCp = std::min(bestCp, Seconds(t0, Clock::now()));
    for (size_t i = 0; i < parts.size(); ++i) fs::remove(tmp / ("copy" + std::to_string(i)));
  }
  const double mib = static_cast<double>(partBytes * parts.size()) / (1 << 20);
  std::printf("stitch 4 x 256 MiB: %.3f s (%.0f MiB/s)\n", bestStitch, mib / bestStitch);
  std::printf("cp of the same bytes: %.3f s (%.0f MiB/s)\n", bestCp, mib / bestCp);
  std::printf("ratio stitch speed / cp speed: %.2f (target >= 0.50)\n", bestCp / bestStitch);
  fs::remove_all(tmp);
  return 0;
}
