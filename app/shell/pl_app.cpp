/*
 * Builds the application object and drives the run from start to exit. The constructor sets Qt's
 * organisation and application names and the window icon, and picks where settings live: the
 * native profile, or an INI file when a path is given. InitInstance then parses the arguments,
 * loads settings and the recent-file list, builds the main frame, attaches a simulated or USB
 * probe, publishes the remote service, opens the named file and shows the window; each further
 * file goes to a new process. ExitInstance reverses this, and the destructor calls it when the
 * frame still exists, so a later second call does nothing.
 */
#include "app/shell/pl_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QSettings>
#include <cstdio>

#include "app/shell/main_frame.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/pd_columns.h"
#include "core/session/session_remote.h"
#include "core/settings/settings_keys.h"
#include "core/sim/sim_scenario.h"
#include "qtsettings/qt_settings_backend.h"
#ifdef QV_HAVE_DBUS
#include "app/shell/remote_dbus.h"
#endif
#ifdef QV_HAVE_USB
#include "usb/usb_probe_link.h"
#include "usb/usb_transport.h"
#endif

namespace {

// Compares exactly and case-sensitively against each known scenario name; with no names it is
// always false.
bool IsScenarioName(const QString& arg) {
  for (const std::string& name : qv::sim::ScenarioNames())
    if (arg == QString::fromStdString(name)) return true;
  return false;
}

// Builds the comma-separated list for the error text, e.g. "a, b" for two scenarios.
QString ScenarioList() {
  QStringList names;
  for (const std::string& name : qv::sim::ScenarioNames()) names << QString::fromStdString(name);
  return names.join(QStringLiteral(", "));
}

}  // namespace

CPLApp::CPLApp(const QString& iniPath) : settingsFile(iniPath) {
  // The default relaunches this same executable as a detached process; being a public member, it
  // can be replaced before InitInstance runs.
  startWindow = [](const QStringList& arguments) {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
  };
  QCoreApplication::setOrganizationName(QString::fromLatin1(qv::keys::kSettingsOrganisation));
  QCoreApplication::setApplicationName(QString::fromLatin1(qv::keys::kSettingsApplication));
  // The theme's icon once installed, the built-in one otherwise; the desktop entry's name lets a Wayland
  // desktop match the window to its menu entry and icon.
  QGuiApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("quorvane"), QIcon(QStringLiteral(":/icons/quorvane-128.png"))));
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  // Both objects address the same store: the backend for the settings it covers, the QSettings for
  // the sections it does not.
  if (iniPath.isEmpty()) {
    backend = std::make_unique<CQtSettingsBackend>();
    profile = std::make_unique<QSettings>(QString::fromLatin1(qv::keys::kSettingsOrganisation),
                                          QString::fromLatin1(qv::keys::kSettingsApplication));
  } else {
    backend = std::make_unique<CQtSettingsBackend>(iniPath);
    profile = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
  }
}

CPLApp::~CPLApp() {
  if (frame) ExitInstance();
}

bool CPLApp::InitInstance(const QStringList& arguments, QString* error) {
  QString file;
  QStringList moreFiles;
  bool simulate = false;
  QString scenario = QStringLiteral("live");
  // Trace: "--simulate x.plc" leaves the scenario "live" and x.plc becomes the file, because of
  // the dot; "--simulate bogus" fails; "--simulate -v" consumes nothing, and "-v" then fails as an
  // unknown option.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--simulate")) {
      simulate = true;
      // The scenario is optional: a following word without a dot or a slash names one, anything else is
      // the record file to open.
      if (i + 1 < arguments.size()) {
        const QString& next = arguments[i + 1];
        if (IsScenarioName(next)) {
          scenario = next;
          ++i;
        } else if (!next.startsWith(QLatin1Char('-')) && !next.contains(QLatin1Char('.')) &&
                   !next.contains(QLatin1Char('/'))) {
          if (error)
            *error = QStringLiteral("unknown scenario '%1' (scenarios: %2)").arg(next, ScenarioList());
          return false;
        }
      }
      continue;
    }
    // A lone "-" is not an option; it falls through and is taken as a file name.
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      if (error) *error = QStringLiteral("unknown option %1").arg(arg);
      return false;
    }
    // Only the first plain argument is opened here; every later one waits for a window of its own.
    if (!file.isEmpty()) {
      moreFiles << arg;
      continue;
    }
    file = arg;
  }

  // Loaded before the frame is built, because the frame is handed these objects.
  settings.Load(*backend, qv::GetDefaultColumnTable());
  recentFiles.Load(*profile);
  // A large file starts decoding before the window is built, and runs while it is.
  frame = std::make_unique<CMainFrame>(settings, recentFiles, nullptr, backend.get(), file);
  if (simulate) {
    qv::SimProbeOptions options;
    options.scenario = scenario.toStdString();
    frame->AttachProbe(std::make_unique<CSimProbeLink>(options));
  } else {
#ifdef QV_HAVE_USB
    // Without a working USB library no probe can be found; the window still opens record files.
    if (auto transport = qv::usb::MakeLibusbTransport())
      frame->AttachProbe(std::make_unique<CUsbProbeLink>(std::move(transport), settings.probeUsbIds));
#endif
  }
  // Needs the frame's session, so it can only run once the frame exists.
  PublishRemote();
  // Opens the file here only when the frame did not already take it at construction.
  if (!file.isEmpty() && !frame->FirstFileTaken()) frame->OpenDocumentFile(file);
  frame->show();
  // Each extra process gets the same "--settings" file, so all windows share one store; a failed
  // start is only reported on stderr, and InitInstance still succeeds.
  for (const QString& more : moreFiles) {
    QStringList arguments;
    if (!settingsFile.isEmpty()) arguments << QStringLiteral("--settings") << settingsFile;
    arguments << more;
    // A null startWindow counts as a failed start.
    if (!startWindow || !startWindow(arguments))
      std::fprintf(stderr, "quorvane: no window could be started for %s\n", more.toLocal8Bit().constData());
  }
  return true;
}

// Without a frame (never initialised, or already exited) the code passes through untouched.
int CPLApp::ExitInstance(int code) {
  if (!frame) return code;
  // The frame goes first so that the layout it writes into the settings is part of the save below.
  frame.reset();
  recentFiles.Save(*profile);
  // sync flushes the recent-file entries to storage now.
  profile->sync();
  const bool saved = settings.Save(*backend);
  // E.g. code 0 with a failed save gives 1; code 2 stays 2 whether or not the save succeeded.
  return code == 0 && !saved ? 1 : code;
}

void CPLApp::PublishRemote() {
  // Declared before the frame, this member is destroyed after it, so the frame never outlives the
  // session view it is given.
  remote = std::make_unique<CSessionRemote>(frame->Session(), settings);
#ifdef QV_HAVE_DBUS
  // A child of the window: it goes with the window, before the target it calls.
  auto* service = new CRemoteDBusService(*remote, frame.get());
  // Forwards each connection-state change of the window to the bus broadcast.
  QObject::connect(frame.get(), &CMainFrame::connStateChanged, service,
                   &CRemoteDBusService::AnnounceConnState);
  QString error;
  // A failure is only logged; the window keeps working without the remote service.
  if (!service->Register(&error))
    std::fprintf(stderr, "quorvane: other programs cannot reach this window: %s\n",
                 error.toLocal8Bit().constData());
#endif
}
