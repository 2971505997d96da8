// The window opening a record file as `quorvane FILE` does, offscreen (a large file starts decoding before
// the window is built): from the window's construction until the list holds every message, the status line is
// the window's own again and the window is painted, then the list scrolled a page and a row at a time, each
// step painted before the next. The phases go to stderr.
// Run as a whole process by bench_whole_process (item 4), which sets it against `quorvane-cli stats` of the
// same file:
//   bench_window_open FILE [--steps N]
// Prints "open MS", "rows N", "page step worst MS median MS", "row step worst MS median MS".
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/pl_log_view.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Steps the list by `action` `steps` times, painting after each; the worst and the median step in ms.
std::pair<double, double> Scroll(CPLLogView& view, QAbstractSlider::SliderAction action, int steps) {
  std::vector<double> ms;
  for (int i = 0; i < steps; ++i) {
    const auto t0 = Clock::now();
    view.verticalScrollBar()->triggerAction(action);
    view.viewport()->repaint();
    QApplication::processEvents();
    ms.push_back(Ms(t0, Clock::now()));
  }
  if (ms.empty()) return {0.0, 0.0};
  std::sort(ms.begin(), ms.end());
  return {ms.back(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_window_open FILE [--steps N]\n");
    return 2;
  }
  int steps = 60;
  for (int i = 2; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--steps")) steps = std::max(0, std::atoi(argv[++i]));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const auto start = Clock::now();
  QApplication app(argc, argv);
  qv::AppSettings settings;
  settings.columns = qv::GetDefaultColumnTable();
  CRecentFileList recent;
  // As `quorvane FILE` does: a large file starts decoding before the window is built, and runs while it is
  // built and painted.
  const auto t0 = Clock::now();
  CMainFrame frame(settings, recent, nullptr, nullptr, QString::fromLocal8Bit(argv[1]));
  const auto framed = Clock::now();
  frame.showMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
  frame.askSave = [](const QString&) { return QMessageBox::Cancel; };
  frame.resize(1280, 800);

  bool ok = true, opened = false, built = false;
  QEventLoop loop;
  // Done when the list has built every row (the status line then goes back to the window's own text).
  auto check = [&] {
    if (!ok || (opened && built && frame.LogView()->RowCount() >= frame.Document().store.PacketCount()))
      loop.quit();
  };
  Clock::time_point decoded{}, openedAt{};
  QObject::connect(&frame, &CMainFrame::statusChanged, &loop, [&](const QString& text) {
    if (text == QLatin1String("Decode completed.")) decoded = Clock::now();
  });
  QObject::connect(&frame, &CMainFrame::documentOpened, &loop, [&](bool good) {
    openedAt = Clock::now();
    ok = good;
    opened = true;
    check();
  });
  QObject::connect(frame.LogView(), &CPLLogView::buildFinished, &loop, [&] {
    built = true;
    check();
  });
  QTimer::singleShot(300000, &loop, [&] {
    ok = false;
    loop.quit();
  });
  if (!frame.FirstFileTaken() && !frame.OpenDocumentFile(argv[1])) return 1;
  frame.show();
  QApplication::processEvents();
  if (!frame.IsLoading()) opened = true;
  check();
  if (ok && !(opened && built)) loop.exec();
  const auto listed = Clock::now();
  // What the window shows then, the graph pane included, painted.
  frame.LogView()->viewport()->repaint();
  const auto t1 = Clock::now();
  if (!ok) return 1;
  std::fprintf(stderr, "status: %s\n", qPrintable(frame.StatusText()));
  std::fprintf(stderr,
               "ms from the start: Qt up %.1f, window built %.1f, decoded %.1f, opened %.1f, listed %.1f, "
               "painted %.1f\n",
               Ms(start, t0), Ms(start, framed), Ms(start, decoded), Ms(start, openedAt), Ms(start, listed),
               Ms(start, t1));
  std::printf("open %.1f\nrows %d\n", Ms(t0, t1), frame.LogView()->RowCount());
  const auto page = Scroll(*frame.LogView(), QAbstractSlider::SliderPageStepAdd, steps);
  std::printf("page step worst %.2f median %.2f\n", page.first, page.second);
  const auto row = Scroll(*frame.LogView(), QAbstractSlider::SliderSingleStepAdd, steps);
  std::printf("row step worst %.2f median %.2f\n", row.first, row.second);
  std::fflush(stdout);
  // The process's exit is part of what a user waits for only when closing; the figures are out.
  std::_Exit(0);
}
