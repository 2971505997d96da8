// The display filter and the search walk on a 1,000,000-message list, offscreen: switching a filter on and
// rebuilding the list (one that shows only the erroneous messages, one that shows every message), and a
// Find Next / Find Previous that walks every row to reach its one hit. Each is printed in ms and as a ratio
// to a plain loop that reads the same fields of the same records.
//
// The messages are the decoded messages of a synthesized `stress` capture (every ordered set, invalid ones
// among them), repeated until there are 1,000,000; only the last one is a Vendor_Defined_Extended message.
//
// Usage: bench_find [FILE.plc]   (without a file: a 120 s `stress` capture is synthesized in the temp folder)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/views/pl_log_view.h"
#include "bench/bench_capture_file.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"
#include "core/tools/find_criteria.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kMessages = 1000000;
constexpr int kRuns = 3;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The fields the list, the filter and the find match read; bits and edges stay behind.
std::unique_ptr<CCCPacket> Copy(const CCCPacket& s, CCaptureStore& store, int64_t index, uint64_t shift) {
  auto p = std::make_unique<CCCPacket>();
  p->store = &store;
  p->index = static_cast<int32_t>(index);
  p->absTime = s.absTime + shift;
  p->time = s.time + shift;
  p->ccLine = s.ccLine;
  p->tickDivider = s.tickDivider;
  p->edgeCount = s.edgeCount;
  p->preambleFound = s.preambleFound;
  p->unitInterval = s.unitInterval;
  p->crcOk = s.crcOk;
  p->hasCrc = s.hasCrc;
  p->eopFound = s.eopFound;
  p->type = s.type;
  p->data = s.data;
  p->byteCount = s.byteCount;
  p->senderPort = s.senderPort;
  p->durationTicks = s.durationTicks;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qv::sim::RecordLimits limits;
  limits.durationUs = 120000000;
  const std::string source =
      qv::bench::CaptureFile(argc, argv, "bench_find", "stress", "stress_120s.plc", limits);
  if (source.empty()) return 2;
  CPLDoc decoded;
  if (!decoded.OpenDocument(source) || decoded.store.PacketCount() == 0) {
    std::fprintf(stderr, "bench_find: cannot open %s\n", source.c_str());
    return 2;
  }
  const CCaptureStore& from = decoded.store;
  const int64_t n = from.PacketCount();
  const uint64_t span = from.PacketAt(n - 1)->time - from.PacketAt(0)->time + 1000;

  CPLDoc doc;
  doc.store.packets.reserve(static_cast<size_t>(kMessages));
  for (int64_t i = 0; i < kMessages; ++i)
    doc.store.packets.push_back(
        Copy(*from.PacketAt(i % n), doc.store, i, static_cast<uint64_t>(i / n) * span));
  // The one find hit: an extended message of a type the stress traffic never sends, last in the store.
  CCCPacket& last = *doc.store.packets.back();
  last.type = qv::kTypeSop;
  last.data[0] = static_cast<uint8_t>(30 | 0x80);  // Vendor_Defined_Extended, revision 3.0
  last.data[1] = 0x80;
  last.edgeCount = 0;  // never invalid

  qv::AppSettings settings;
  settings.columns = qv::GetDefaultColumnTable();
  CPLLogView view(doc, settings);
  int notFound = 0;
  view.showMessage = [&notFound](const QString&) { ++notFound; };
  view.resize(1600, 900);
  view.show();
  QApplication::processEvents();

  CFindCriteria errorsOnly;
  errorsOnly.mode = CFindCriteria::kModeFilter;
  errorsOnly.SetAll(true);
  errorsOnly.noErrors = 0;
  CFindCriteria everything = errorsOnly;
  everything.noErrors = 1;
  CFindCriteria find;
  find.messageTypes[static_cast<size_t>(qv::MessageTypeFlagIndex(qv::MessageKind::kExtended, 30))] = 1;
  view.SetFindCriteria(find);

  double plain = 1e300, filterErrors = 1e300, filterAll = 1e300, next = 1e300, previous = 1e300;
  int errorRows = 0, allRows = 0;
  int64_t sink = 0;
  for (int run = 0; run < kRuns; ++run) {
    // The plain loop: the fields the two predicates read, of every record, in list order.
    auto t0 = Clock::now();
    for (int64_t i = 0; i < kMessages; ++i) {
      const CCCPacket& p = *doc.store.PacketAt(i);
      sink += p.Header() + p.type + p.ccLine + (p.crcOk ? 1 : 0) + (p.unitInterval > 3.5f ? 1 : 0);
    }
    auto t1 = Clock::now();
    plain = std::min(plain, Ms(t0, t1));

    t0 = Clock::now();
    view.SetDisplayFilter(&errorsOnly);
    t1 = Clock::now();
    filterErrors = std::min(filterErrors, Ms(t0, t1));
    errorRows = view.RowCount();

    t0 = Clock::now();
    view.SetDisplayFilter(&everything);
    t1 = Clock::now();
    filterAll = std::min(filterAll, Ms(t0, t1));
    allRows = view.RowCount();

    // From the first row to the last, then back: every row is matched once each way.
    view.SelectPacket(view.PacketAtRow(0));
    t0 = Clock::now();
    const bool found = view.FindNext();
    t1 = Clock::now();
    next = std::min(next, Ms(t0, t1));
    if (!found || view.SelectedRow() != allRows - 1) {
      std::fprintf(stderr, "bench_find: Find Next stopped at row %d of %d\n", view.SelectedRow(), allRows);
      return 1;
    }
    t0 = Clock::now();
    view.FindPrev();
    t1 = Clock::now();
    previous = std::min(previous, Ms(t0, t1));
  }
  if (allRows != kMessages || errorRows <= 0 || errorRows >= allRows || notFound != kRuns) {
    std::fprintf(stderr, "bench_find: unexpected rows (%d errors, %d all) or searches (%d not found)\n",
                 errorRows, allRows, notFound);
    return 1;
  }

  std::printf("display filter and search walk over %lld messages (from %lld decoded), best of %d\n",
              static_cast<long long>(kMessages), static_cast<long long>(n), kRuns);
  std::printf("  plain loop over the same records:              %8.2f ms\n", plain);
  std::printf("  filter on, errors only (%7d rows listed):  %8.2f ms   ratio %6.1f\n", errorRows,
              filterErrors, filterErrors / plain);
  std::printf("  filter on, every box (%7d rows listed):    %8.2f ms   ratio %6.1f\n", allRows, filterAll,
              filterAll / plain);
  std::printf("  Find Next, first row to the last:              %8.2f ms   ratio %6.1f\n", next,
              next / plain);
  std::printf("  Find Previous, last row to none:               %8.2f ms   ratio %6.1f\n", previous,
              previous / plain);
  std::printf("(checksum %lld)\n", static_cast<long long>(sink));
  return 0;
}
