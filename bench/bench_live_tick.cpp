// The window's one-second timer step during a live capture at the highest sample rate (1 ms) with dense PD
// traffic (the simulated probe's "stress" scenario), offscreen: each tick's decode, list append and repaint
// is timed, and the worst tick over the run is printed with its share of the one-second tick. The simulated
// probe runs `--scale` times faster than real time and the ticks come as often, so every tick still
// carries one second of the probe's data.
//   bench_live_tick [--seconds N] [--scale K]   (defaults: 60 seconds of capture, scale 4)
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "core/device/capture_control.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int seconds = 60;
  double scale = 4.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::clamp(std::atof(argv[i + 1]), 1.0, 50.0);
  }
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "bench_live_tick: no temporary folder\n");
    return 1;
  }

  qv::AppSettings settings;
  settings.columns = qv::GetDefaultColumnTable();
  settings.recordFileFolder = dir.path().toStdString();
  settings.recordDoNotAskAgain = true;
  settings.recordVbusSamplingIntervalMS = 1;
  settings.recordMaxFileSizeMB = 9999;
  CRecentFileList recent;
  CMainFrame frame(settings, recent);
  frame.showMessage = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
  frame.resize(1200, 700);
  frame.show();

  qv::SimProbeOptions options;
  options.scenario = "stress";
  options.timeScale = scale;
  auto sim = std::make_unique<CSimProbeLink>(options);
  CSimProbeLink* link = sim.get();
  frame.AttachProbe(std::move(sim));
  const auto tickPeriod = std::chrono::microseconds(static_cast<int64_t>(1e6 / scale));

  // Connect (the interval goes to the probe), then Run.
  for (int i = 0; i < 20 && !frame.IsConnected(); ++i) {
    std::this_thread::sleep_for(tickPeriod);
    frame.OnTimer();
  }
  if (!frame.IsConnected() || !frame.Run()) {
    std::fprintf(stderr, "bench_live_tick: the simulated capture did not start\n");
    return 1;
  }
  const int64_t streamStart = link->StreamTimeUs();

  std::vector<double> ticks;
  ticks.reserve(static_cast<size_t>(seconds));
  Clock::time_point next = Clock::now();
  for (int i = 0; i < seconds; ++i) {
    next += tickPeriod;
    std::this_thread::sleep_until(next);
    const Clock::time_point t0 = Clock::now();
    frame.OnTimer();
    QCoreApplication::processEvents();  // the repaint the tick asked for
    ticks.push_back(Ms(t0, Clock::now()));
  }
  const int64_t streamUs = link->StreamTimeUs() - streamStart;
  const int64_t packets = frame.Document().store.PacketCount();
  const int64_t samples = frame.Document().store.SampleCount();
  const uint64_t bytes = frame.Capture()->writer.captureBytes.load();
  frame.Stop();
  while (frame.Capture()->thread.capturing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const double worst = *std::max_element(ticks.begin(), ticks.end());
  double sum = 0;
  for (double t : ticks) sum += t;
  const double mean = sum / static_cast<double>(ticks.size());
  std::printf("live tick, stress scenario, 1 ms samples, %d ticks of 1 s of probe data (probe at %.1fx)\n",
              seconds, scale);
  std::printf("  probe data        %.1f s, %lld PD messages, %lld samples, %.1f MB recorded\n",
              static_cast<double>(streamUs) / 1e6, static_cast<long long>(packets),
              static_cast<long long>(samples), static_cast<double>(bytes) / 1e6);
  std::printf("  tick (decode + list append + repaint)  mean %.1f ms, worst %.1f ms\n", mean, worst);
  std::printf("  worst tick / 1000 ms tick = %.3f\n", worst / 1000.0);
  return 0;
}
