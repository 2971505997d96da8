// The display-filter pass with a text criterion over 100,000 messages: messages per second for a text that
// hits an early column, one that hits late, and one that never hits (every column rendered), against the pass
// without a text and against rendering every column of every message once, all in the same run.
//
// Usage: bench_filter [FILE.plc]   (without a file: a `stress` capture is synthesized in the temp folder)
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_capture_file.h"
#include "core/capture/pl_doc.h"
#include "core/pd/idle_time.h"
#include "core/pd/pd_columns.h"
#include "core/tools/find_criteria.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kMessages = 100000;

// Messages per second of one pass over the first kMessages messages; `shown` counts what passed.
template <typename Fn>
double Rate(const CCaptureStore& store, int64_t n, Fn&& pass, int64_t& shown) {
  auto t0 = Clock::now();
  shown = 0;
  for (int64_t i = 0; i < n; ++i) shown += pass(*store.PacketAt(i)) ? 1 : 0;
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return static_cast<double>(n) / s;
}

}  // namespace

int main(int argc, char** argv) {
  qv::sim::RecordLimits limits;
  limits.durationUs = 120000000;
  const std::string source =
      qv::bench::CaptureFile(argc, argv, "bench_filter", "stress", "stress_120s.plc", limits);
  if (source.empty()) return 2;
  CPLDoc doc;
  if (!doc.OpenDocument(source)) {
    std::fprintf(stderr, "bench_filter: cannot open %s\n", source.c_str());
    return 2;
  }
  qv::FillIdleTimes(doc.store);
  const int64_t n = std::min(kMessages, doc.store.PacketCount());
  std::printf("%lld messages of %s\n", static_cast<long long>(n), source.c_str());
  if (n < kMessages)
    std::printf("(fewer than %lld messages in the capture)\n", static_cast<long long>(kMessages));

  CFindCriteria filter;
  filter.mode = CFindCriteria::kModeFilter;
  filter.SetAll(true);
  int64_t shown = 0;
  // Warm the readings' snapshots so that every pass below does the same work.
  Rate(
      doc.store, n,
      [](const CCCPacket& p) { return !qv::GetColumnText(p, qv::kColVbusVoltage, false).empty(); }, shown);

  const double plain = Rate(
      doc.store, n, [&](const CCCPacket& p) { return filter.PassDisplayFilter(&p); }, shown);
  std::printf("%-44s %10.0f messages/s (%lld shown)\n", "filter without a text", plain,
              static_cast<long long>(shown));
  std::string cell;
  const double render = Rate(
      doc.store, n,
      [&](const CCCPacket& p) {
        size_t total = 0;
        for (int c = 0; c < qv::kColumnCount; ++c) {
          cell.clear();
          qv::AppendColumnText(cell, p, c, false);
          total += cell.size();
        }
        return total > 0;
      },
      shown);
  std::printf("%-44s %10.0f messages/s\n", "every column rendered once", render);

  filter.enableText = 1;
  struct {
    const char* what;
    const char* text;
  } texts[] = {{"text hitting an early column (\"cc2\")", "cc2"},
               {"text hitting the type column (\"request\")", "request"},
               {"text hitting no column (\"no such text\")", "no such text"}};
  for (const auto& t : texts) {
    filter.text = t.text;
    double r = Rate(
        doc.store, n, [&](const CCCPacket& p) { return filter.PassDisplayFilter(&p); }, shown);
    std::printf("%-44s %10.0f messages/s (%lld shown); %.2f x the full render, %.3f x the plain filter\n",
                t.what, r, static_cast<long long>(shown), r / render, r / plain);
  }
  return 0;
}
