// quorvane: the analyzer window. Usage: quorvane [--settings FILE.ini] [--simulate [SCENARIO]] [FILE...]
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/main_frame.h"
#include "app/shell/pl_app.h"
#include "core/sim/sim_scenario.h"

namespace {

constexpr char kUsage[] = "usage: quorvane [--settings FILE.ini] [--simulate [SCENARIO]] [FILE...]";

void PrintHelp() {
  std::string scenarios;
  // Joins the scenario names with ", ", so the names a and b give "a, b".
  for (const std::string& n : qv::sim::ScenarioNames()) scenarios += (scenarios.empty() ? "" : ", ") + n;
  std::printf(
      "%s\n\n"
      "The Quorvane analyzer window: captures USB Power Delivery traffic from the probe, decodes it from "
      "the CC line timings and shows the messages, their fields and a graph of VBUS and the CC lines.\n"
      "Each FILE (a record file .plc, or a sigrok session .sr of the CC lines) opens in a window of its "
      "own.\n\n"
      "Options:\n"
      "  --simulate [SCENARIO]  run on the simulated probe instead of a real one (%s)\n"
      "  --settings FILE.ini    keep the settings in FILE.ini instead of the user's profile\n"
      "  -h, --help             show this help and exit\n"
      "      --version          show the version and exit\n",
      kUsage, scenarios.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is touched, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    // These two options are checked before QApplication exists, so they work with no display. The
    // first one found wins.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quorvane %s\n", QV_VERSION);
      return 0;
    }
  }
  // From here on the arguments are read as a QStringList, with the program name dropped.
  QApplication qapp(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  // A settings file of its own instead of the user's profile (portable set-ups, trial runs).
  QString iniPath;
  // Only the first "--settings" is handled. Removing it together with its value leaves only files
  // and other options for InitInstance.
  const qsizetype at = args.indexOf(QStringLiteral("--settings"));
  if (at >= 0) {
    // A trailing "--settings" with no file after it is an error and exits with code 1.
    if (at + 1 >= args.size()) {
      std::fprintf(stderr, "quorvane: --settings needs a file\n");
      return 1;
    }
    iniPath = args[at + 1];
    args.remove(at, 2);
  }
  // An empty iniPath is passed when the option is absent.
  CPLApp app(iniPath);
  QString error;
  // A failed start prints the reason and the usage line, and exits with code 1.
  if (!app.InitInstance(args, &error)) {
    std::fprintf(stderr, "quorvane: %s\n%s\n", error.toLocal8Bit().constData(), kUsage);
    return 1;
  }
  const int code = QApplication::exec();
  // The event loop's exit code goes through ExitInstance, which returns the process's final code.
  return app.ExitInstance(code);
}
