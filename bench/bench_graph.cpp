// The graph with 10,000,000 samples and 100,000 messages, offscreen: a whole paint of the view (scene and
// painter) fully zoomed out, at 1 s and at 1 ms per screen, and a 20-step wheel zoom sweep. Each is printed
// with its ratio to a QPainter drawing a plain 1,000-point polyline on an image of the same size in the same
// run (rounds alternate, each side takes its best). Target: every paint within one 16 ms frame, and the
// sample summary at most an eighth of the samples' own memory.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/views/graph_view.h"
#include "core/capture/pl_doc.h"
#include "core/settings/app_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// 10,000,000 samples 100 µs apart (1000 s): a charger stepping through its voltages, a load that moves,
// noise; and 100,000 messages spread over the same time.
void Fill(CCaptureStore& store, int samples, int messages) {
  std::mt19937 rng(5);
  store.ReserveSamples(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    CVbusInfo v;
    v.time = static_cast<uint64_t>(i) * 100;
    const int step = (i / 1000000) % 4;
    v.vbusMv = static_cast<uint16_t>((step == 0   ? 5000
                                      : step == 1 ? 9000
                                      : step == 2 ? 15000
                                                  : 20000) +
                                     static_cast<int>(rng() % 80));
    v.vbusMa = static_cast<int16_t>(1500 + 1200 * std::sin(i * 1e-5) + static_cast<int>(rng() % 100));
    v.cc1Mv = static_cast<int16_t>(1100 + rng() % 20);
    v.cc2Mv = static_cast<int16_t>(rng() % 10);
    store.AppendSample(v, v.time);  // the store keeps the extremes
  }
  const uint64_t span = static_cast<uint64_t>(samples) * 100;
  for (int i = 0; i < messages; ++i) {
    auto p = std::make_unique<CCCPacket>();
    p->store = &store;
    p->index = i;
    p->time = span * static_cast<uint64_t>(i) / static_cast<uint64_t>(messages) + rng() % 500;
    p->type = qv::kTypeSop;
    p->preambleFound = p->crcOk = p->eopFound = p->hasCrc = true;
    p->tickDivider = 20;
    p->edgeCount = 300;
    p->durationTicks = 1500 + static_cast<int>(rng() % 2000);
    p->senderPort = 1 + (i & 1);
    p->data[0] = static_cast<uint8_t>(i % 3 == 0 ? 0x41 : 0x61);  // GoodCRC and Accept-like headers
    p->data[1] = 0x01;
    p->byteCount = 6;
    store.InsertPacket(std::move(p));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CPLDoc doc;
  std::printf("building 10,000,000 samples and 100,000 messages...\n");
  Fill(doc.store, 10000000, 100000);
  qv::AppSettings settings;
  CGraphView view(settings, nullptr);
  view.resize(1400, 720);
  const QSize size = view.size();
  QImage image(size, QImage::Format_RGB32);
  QImage plain(size, QImage::Format_RGB32);
  std::vector<QPoint> line(1000);
  for (int i = 0; i < 1000; ++i)
    line[static_cast<size_t>(i)] =
        QPoint(i * size.width() / 1000, size.height() / 2 + static_cast<int>(200 * std::sin(i * 0.05)));

  auto paint = [&] {
    const auto a = Clock::now();
    view.render(&image);
    return Ms(a, Clock::now());
  };
  auto polyline = [&] {
    const auto a = Clock::now();
    QPainter p(&plain);
    p.fillRect(plain.rect(), Qt::black);
    p.setPen(QPen(Qt::red, 3));
    p.drawPolyline(line.data(), static_cast<int>(line.size()));
    p.end();
    return Ms(a, Clock::now());
  };

  auto t0 = Clock::now();
  view.Attach(&doc);
  const double first = paint();  // builds the summary of all 10,000,000 samples
  std::printf("attach and first paint (summary built): %.1f ms\n", Ms(t0, Clock::now()) + 0.0 * first);
  const size_t summaryBytes = view.Model().Summary().MemoryBytes();
  const size_t sampleBytes = doc.store.Samples().size() * sizeof(CVbusInfo);
  std::printf("summary memory: %.1f MB for %.1f MB of samples (1/%.1f; target at most 1/8)\n",
              summaryBytes / 1e6, sampleBytes / 1e6,
              static_cast<double>(sampleBytes) / static_cast<double>(summaryBytes));

  double reference = 1e9;
  auto best = [&](auto&& setup) {
    double b = 1e9;
    for (int round = 0; round < 5; ++round) {
      setup();
      b = std::min(b, paint());
      reference = std::min(reference, polyline());
    }
    return b;
  };
  qv::CGraphModel& m = view.Model();
  const int64_t mid = 500000000;
  struct Case {
    const char* name;
    float zoom;  // 0: fitted
  };
  const Case cases[] = {{"fully zoomed out", 0.0f},
                        {"1 s per screen", static_cast<float>(m.PlotWidth()) / 1e6f},
                        {"1 ms per screen", static_cast<float>(m.PlotWidth()) / 1e3f}};
  double worst = 0;
  std::vector<std::pair<const char*, double>> results;
  for (const Case& c : cases) {
    const double ms = best([&] {
      if (c.zoom == 0.0f) {
        m.FitAll();
      } else {
        m.SetZoom(c.zoom);
        m.CentreOn(mid);
      }
    });
    results.emplace_back(c.name, ms);
    worst = std::max(worst, ms);
  }
  // The wheel with the right button held: 20 zoom steps in from the fitted view, each painted.
  double sweepWorst = 0, sweepSum = 0;
  for (int round = 0; round < 3; ++round) {
    m.FitAll();
    m.CentreOn(mid);
    double roundWorst = 0, roundSum = 0;
    for (int step = 0; step < 20; ++step) {
      m.ZoomIn();
      const double ms = paint();
      roundWorst = std::max(roundWorst, ms);
      roundSum += ms;
    }
    reference = std::min(reference, polyline());
    if (round == 0 || roundWorst < sweepWorst) sweepWorst = roundWorst, sweepSum = roundSum;
  }
  worst = std::max(worst, sweepWorst);

  {
    m.FitAll();
    qv::GraphScene scene;
    double sb = 1e9;
    for (int r = 0; r < 9; ++r) {
      const auto a = Clock::now();
      m.BuildScene(scene, nullptr);
      sb = std::min(sb, Ms(a, Clock::now()));
    }
    size_t segs = scene.segments.size();
    std::printf("zoomed out: scene alone %.2f ms, %zu segments, %zu ops\n", sb, segs, scene.ops.size());
  }
  std::printf("plain 1,000-point polyline: %.3f ms\n", reference);
  for (auto& [name, ms] : results) std::printf("%-20s %8.2f ms  ratio %6.1f\n", name, ms, ms / reference);
  std::printf("%-20s %8.2f ms  ratio %6.1f (worst step; mean %.2f ms)\n", "20-step wheel zoom", sweepWorst,
              sweepWorst / reference, sweepSum / 20);
  std::printf("every paint within 16 ms: %s (worst %.2f ms); summary within 1/8: %s\n",
              worst <= 16.0 ? "yes" : "NO", worst, summaryBytes * 8 <= sampleBytes ? "yes" : "NO");
  return 0;
}
