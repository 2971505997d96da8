#pragma once
// CPLApp: the application object. It holds every user setting for the whole run (loaded from the profile at
// start-up, written back at exit), the recently-used file list, and the main window.
//
// Threads: UI thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/shell/recent_file_list.h"
#include "core/settings/app_settings.h"

class CSessionRemote;
class CMainFrame;
class CQtSettingsBackend;
class QSettings;

class CPLApp {
 public:
  // The user's profile, or an INI file at `iniPath` (tests, portable set-ups) when it is not empty.
  explicit CPLApp(const QString& iniPath = {});
  ~CPLApp();
  CPLApp(const CPLApp&) = delete;
  CPLApp& operator=(const CPLApp&) = delete;

  // Start-up: settings, the recently-used list, the main window with its probe (`--simulate [SCENARIO]`:
  // the simulated probe, scenario "live" by default; otherwise the USB probe), the record file named on the
  // command line (`arguments` without the program name; a large one decodes while the window is built),
  // then the window is shown. Further files (a desktop
  // opening several at once) each get a window of their own: the program started again for each, through
  // `startWindow`. False on a usage error, with the text in `error`.
  bool InitInstance(const QStringList& arguments, QString* error = nullptr);
  // Shut-down: the window goes (writing its layout into the settings), then the settings are saved.
  // Returns `code`, or 1 when it was 0 and the settings could not be written.
  int ExitInstance(int code = 0);

  CMainFrame* MainFrame() const { return frame.get(); }
  const CRecentFileList& RecentFiles() const { return recentFiles; }
  qv::AppSettings settings;
  // Starts the program with these arguments as a process of its own; true when it started.
  std::function<bool(const QStringList& arguments)> startWindow;

 private:
  // The window's requests from other programs (the session bus where there is one).
  void PublishRemote();

  QString settingsFile;  // the INI file given at construction, passed on to the further windows
  std::unique_ptr<CQtSettingsBackend> backend;
  std::unique_ptr<QSettings> profile;  // the same profile, for the sections the backend does not cover
  CRecentFileList recentFiles;
  std::unique_ptr<CSessionRemote> remote;  // the session as other programs see it; outlives the frame
  std::unique_ptr<CMainFrame> frame;
};
