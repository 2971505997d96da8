// The message list with 99,999 messages, offscreen: appending them to the list model (and painting the
// first screen), and a full sort by a text column. Each is printed per 100k rows and as a ratio to a plain
// loop that only renders the cells a screen shows. Appending builds no text: the printed cost of rendering
// every row's cells shows what a list that did would pay.
#include <QApplication>
#include <QHeaderView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/views/pl_log_view.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Packs the fields into a 16-bit word: type in bits 0 to 4, `source` sets bits 5 and 8, bits 6 and
// 7 always hold 2, `id` is masked to bits 9 to 11 so it wraps every 8 messages, and `objects`
// starts at bit 12 unmasked. For example, type 1, 5 objects, id 0, not source gives 1 | 0x80 |
// 0x5000 = 0x5081.
uint16_t Header(int type, int objects, int id, bool source) {
  return static_cast<uint16_t>((type & 0x1F) | (source ? (1 << 5) | (1 << 8) : 0) | (2 << 6) |
                               ((id & 7) << 9) | (objects << 12));
}

// A negotiation-like mix: capabilities, requests, control messages, VDMs and the odd reset.
void Fill(CCaptureStore& store, int count) {
  // A fixed seed, so every run builds the same mix of messages.
  std::mt19937 rng(3);
  const uint32_t pdos[] = {(100u << 10) | 300u | (1u << 27), (180u << 10) | 300u, (300u << 10) | 300u,
                           (400u << 10) | 225u, (3u << 30) | (210u << 17) | (33u << 8) | 60u};
  for (int i = 0; i < count; ++i) {
    auto p = std::make_unique<CCCPacket>();
    p->store = &store;
    p->index = i;
    // Steps of 1500 with under 200 of jitter keep the times strictly increasing in index order.
    p->time = 20000 + static_cast<uint64_t>(i) * 1500 + rng() % 200;
    // Every 997th message (i = 996, 1993, ...) is a hard reset. That test comes first, so i % 11
    // == 5 only picks SOP' among the rest.
    p->type = i % 997 == 996 ? qv::kTypeHardReset : (i % 11 == 5 ? qv::kTypeSopPrime : qv::kTypeSop);
    p->preambleFound = true;
    p->crcOk = p->eopFound = true;
    p->hasCrc = true;
    p->tickDivider = 20;
    p->edgeCount = 300;
    p->durationTicks = 1500 + static_cast<int>(rng() % 2000);
    p->unitInterval = 3.3f;
    p->senderPort = 1 + (i & 1);
    std::vector<uint32_t> objects;
    int type = 1;
    // The default branch covers only remainder 5, with a random type from 1 to 24.
    switch (rng() % 6) {
      case 0:
        objects.assign(std::begin(pdos), std::end(pdos));
        type = 1;
        break;  // Source_Capabilities
      case 1:
        objects = {(4u << 28) | (300u << 10) | 300u};
        type = 2;
        break;  // Request
      case 2:
        objects = {0xFF008001u};
        type = 15;
        break;  // VDM
      case 3:
        type = 3;
        break;  // Accept
      case 4:
        type = 6;
        break;  // PS_RDY
      default:
        type = 1 + static_cast<int>(rng() % 24);
        break;  // any control
    }
    // Odd indices set the source bits, matching `senderPort` 2.
    const uint16_t h = Header(type, static_cast<int>(objects.size()), i, (i & 1) != 0);
    p->data[0] = static_cast<uint8_t>(h);
    p->data[1] = static_cast<uint8_t>(h >> 8);
    int n = 2;
    // Each object goes in low byte first after the two header bytes, so n = 2 + 4 x objects, e.g.
    // 22 for the five capability words.
    for (uint32_t o : objects)
      for (int b = 0; b < 4; ++b) p->data[n++] = static_cast<uint8_t>(o >> (8 * b));
    // A hard reset keeps a byte count of 0 even though its header bytes were written.
    p->byteCount = p->type == qv::kTypeHardReset ? 0 : n;
    store.InsertPacket(std::move(p));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs offscreen unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  constexpr int kRows = 99999;
  constexpr int kRuns = 3;
  // Scales the measured times from 99,999 rows to 100,000 rows, a factor of about 1.00001.
  const double per100k = 100000.0 / kRows;

  CPLDoc doc;
  Fill(doc.store, kRows);
  qv::AppSettings settings;
  settings.columns = qv::GetDefaultColumnTable();
  CPLLogView view(doc, settings);
  view.resize(1600, 900);
  view.show();
  QApplication::processEvents();

  // The cells one screen shows.
  std::vector<int> columns;
  // A column counts as shown when its left edge lies inside the viewport width.
  for (int c = 0; c < view.model()->columnCount(); ++c)
    if (view.horizontalHeader()->sectionViewportPosition(c) < view.viewport()->width())
      columns.push_back(view.ColumnIdAt(c));
  // One extra row for the part-visible row at the bottom. The max guards against a zero row
  // height.
  const int visibleRows = view.viewport()->height() / std::max(1, view.rowHeight(0)) + 1;
  // Converting each cell to a QString and summing the lengths into `sink` keeps the work from
  // being skipped as unused.
  auto renderCells = [&](int rows, const std::vector<int>& ids) {
    size_t bytes = 0;
    std::string text;
    for (int r = 0; r < rows; ++r) {
      const CCCPacket& p = *doc.store.PacketAt(r);
      for (int id : ids) {
        text.clear();
        qv::AppendColumnText(text, p, id, false);
        bytes +=
            static_cast<size_t>(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size());
      }
    }
    return bytes;
  };

  double plain = 1e300, append = 1e300, paint = 1e300, sort = 1e300, everyCell = 1e300, sortColumn = 1e300;
  size_t sink = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto t0 = Clock::now();
    sink += renderCells(visibleRows, columns);
    auto t1 = Clock::now();
    plain = std::min(plain, Ms(t0, t1));

    // Emptying the list first makes each run's timed append add all rows from scratch.
    view.ResetRows();
    t0 = Clock::now();
    view.AppendNewRows();
    t1 = Clock::now();
    // The scroll and repaint happen after t1, so they are timed as the paint and not as the
    // append.
    view.scrollToBottom();
    view.viewport()->repaint();
    auto t2 = Clock::now();
    append = std::min(append, Ms(t0, t1));
    paint = std::min(paint, Ms(t1, t2));
    if (view.RowCount() != kRows) {
      std::fprintf(stderr, "bench_list: %d rows listed, expected %d\n", view.RowCount(), kRows);
      return 1;
    }

    // Sorting by the message type text, ascending each run.
    view.SortByColumnId(qv::kColNumber);
    // The untimed sort by number just before this puts the rows back in order, so each timed sort
    // by type starts from the same order.
    t0 = Clock::now();
    view.SortByColumnId(qv::kColMessageType);
    t1 = Clock::now();
    sort = std::min(sort, Ms(t0, t1));

    t0 = Clock::now();
    sink += renderCells(kRows, {qv::kColMessageType});
    t1 = Clock::now();
    sortColumn = std::min(sortColumn, Ms(t0, t1));
    t0 = Clock::now();
    sink += renderCells(kRows, columns);
    t1 = Clock::now();
    everyCell = std::min(everyCell, Ms(t0, t1));
  }

  std::printf("message list, %d messages, %zu shown columns, %d visible rows (best of %d)\n", kRows,
              columns.size(), visibleRows, kRuns);
  std::printf("  plain render of the visible cells:      %9.3f ms\n", plain);
  // The ratios divide by the time for one screen of cells, not by a per-100k figure.
  std::printf("  append all rows:                         %9.3f ms per 100k rows   ratio %8.1f\n",
              append * per100k, append / plain);
  std::printf("  append + paint the first screen:         %9.3f ms per 100k rows   ratio %8.1f\n",
              (append + paint) * per100k, (append + paint) / plain);
  std::printf("  sort by \"Type\" (text):                  %9.3f ms per 100k rows   ratio %8.1f\n",
              sort * per100k, sort / plain);
  std::printf("  for scale: render \"Type\" of every row:  %9.3f ms (sort / that = %.2f)\n", sortColumn,
              sort / sortColumn);
  std::printf("  for scale: render every shown cell:      %9.3f ms (append / that = %.4f)\n", everyCell,
              append / everyCell);
  // Printing the total keeps the rendering results in use.
  std::printf("(%zu characters rendered)\n", sink);
  return 0;
}
