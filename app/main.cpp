// quorvane: the analyzer window. Usage: quorvane [--settings FILE.ini] [--simulate [SCENARIO]] [FILE.plc]
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "app/shell/main_frame.h"
#include "app/shell/pl_app.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  // A settings file of its own instead of the user's profile (portable set-ups, trial runs).
  QString iniPath;
  const qsizetype at = args.indexOf(QStringLiteral("--settings"));
  if (at >= 0) {
    if (at + 1 >= args.size()) {
      std::fprintf(stderr, "quorvane: --settings needs a file\n");
      return 1;
    }
    iniPath = args[at + 1];
    args.remove(at, 2);
  }
  CPLApp app(iniPath);
  QString error;
  if (!app.InitInstance(args, &error)) {
    std::fprintf(stderr,
                 "quorvane: %s\nusage: quorvane [--settings FILE.ini] [--simulate [SCENARIO]] [FILE.plc]\n",
                 error.toLocal8Bit().constData());
    return 1;
  }
  const int code = QApplication::exec();
  return app.ExitInstance(code);
}
