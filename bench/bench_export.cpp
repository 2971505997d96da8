// The CSV export of a large capture: rows per second for items "Both" with every value column, and the time
// against a plain write of the same number of bytes, measured in the same run.
//
// Usage: bench_export [FILE.plc]   (without a file: a 256 MiB `long` capture is synthesized in the temp
// folder)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/pd/idle_time.h"
#include "core/sim/sim_scenario.h"
#include "core/tools/export_csv.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

bool PlainWrite(const std::string& path, uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<char> block(1 << 20, 'x');
  // A newline every 64 bytes makes the file text-like, like the CSV.
  for (size_t i = 0; i < block.size(); i += 64) block[i] = '\n';
  bool ok = true;
  // The loop stops at the first short write.
  for (uint64_t done = 0; done < bytes && ok;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
    ok = std::fwrite(block.data(), 1, n, f) == n;
    done += n;
  }
  // fclose runs even after a failed write. Either failure returns false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path tmp = fs::temp_directory_path() / "qv_bench_export";
  fs::create_directories(tmp);
  // The default capture stays in the temp folder between runs and is only synthesized when it is
  // missing.
  std::string source = argc > 1 ? argv[1] : (tmp / "long_256mib.plc").string();
  if (argc <= 1 && !fs::exists(source)) {
    std::printf("synthesizing a 256 MiB `long` capture at %s ...\n", source.c_str());
    qv::sim::RecordLimits limits;
    // The synthesized record is capped at 256 MiB.
    limits.maxBytes = uint64_t{256} << 20;
    qv::sim::RecordResult result;
    std::string error;
    if (!qv::sim::WriteScenarioRecord(source, "long", 1, limits, result, error)) {
      std::fprintf(stderr, "bench_export: %s\n", error.c_str());
      return 2;
    }
  }
  CPLDoc doc;
  auto t0 = Clock::now();
  if (!doc.OpenDocument(source)) {
    std::fprintf(stderr, "bench_export: cannot open %s\n", source.c_str());
    return 2;
  }
  // Idle times are filled before the export, and the open timing includes this step.
  qv::FillIdleTimes(doc.store);
  auto t1 = Clock::now();
  const int64_t samples = doc.store.SampleCount(), messages = doc.store.PacketCount();
  std::printf("capture: %.1f MiB, %lld samples, %lld messages (opened in %.2f s)\n",
              static_cast<double>(fs::file_size(source)) / (1 << 20), static_cast<long long>(samples),
              static_cast<long long>(messages), Seconds(t0, t1));

  qv::CsvExportOptions o;
  o.items = qv::kItemsBoth;  // every value column is on by default
  // The widest possible range exports the whole capture.
  o.rangeStart = INT64_MIN;
  o.rangeEnd = INT64_MAX;
  // The abort flag is never set here, so the export always runs to completion.
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  qv::ExportSignals sig{abort, progress};
  const std::string csv = (tmp / "export.csv").string();
  std::string error;
  auto t2 = Clock::now();
  if (!qv::WriteCsvExport(doc.store, csv, o, sig, error)) {
    std::fprintf(stderr, "bench_export: %s\n", error.c_str());
    return 2;
  }
  auto t3 = Clock::now();
  // The plain write gets the CSV's exact size, so the ratio compares equal byte counts.
  const uint64_t bytes = fs::file_size(csv);
  const std::string plain = (tmp / "plain.bin").string();
  auto t4 = Clock::now();
  if (!PlainWrite(plain, bytes)) {
    std::fprintf(stderr, "bench_export: cannot write %s\n", plain.c_str());
    return 2;
  }
  auto t5 = Clock::now();
  // Each sample and each message counts as one row of the "Both" export.
  const double rows = static_cast<double>(samples + messages);
  const double exportS = Seconds(t2, t3), writeS = Seconds(t4, t5);
  std::printf("CSV export (Both, all value columns): %.0f rows in %.3f s = %.2f million rows/s, %.1f MiB\n",
              rows, exportS, rows / exportS / 1e6, static_cast<double>(bytes) / (1 << 20));
  std::printf("plain write of the same %.1f MiB: %.3f s; export / plain write time = %.2f\n",
              static_cast<double>(bytes) / (1 << 20), writeS, exportS / writeS);
  // The target is only printed. The program returns 0 whether it is met or not.
  std::printf("target: at least 1 million rows/s -> %s\n", rows / exportS >= 1e6 ? "met" : "NOT met");
  // Both outputs are removed, but the source capture is kept for the next run.
  fs::remove(csv);
  fs::remove(plain);
  return 0;
}
