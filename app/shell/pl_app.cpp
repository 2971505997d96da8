#include "app/shell/pl_app.h"

#include <QCoreApplication>
#include <QSettings>

#include "app/shell/main_frame.h"
#include "core/pd/pd_columns.h"
#include "core/settings/settings_keys.h"
#include "qtsettings/qt_settings_backend.h"

CPLApp::CPLApp(const QString& iniPath) {
  QCoreApplication::setOrganizationName(QString::fromLatin1(qv::keys::kSettingsOrganisation));
  QCoreApplication::setApplicationName(QString::fromLatin1(qv::keys::kSettingsApplication));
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
  for (const QString& arg : arguments) {
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      if (error) *error = QStringLiteral("unknown option %1").arg(arg);
      return false;
    }
    if (!file.isEmpty()) {
      if (error) *error = QStringLiteral("only one record file can be opened");
      return false;
    }
    file = arg;
  }

  settings.Load(*backend, qv::GetDefaultColumnTable());
  recentFiles.Load(*profile);
  frame = std::make_unique<CMainFrame>(settings, recentFiles);
  if (!file.isEmpty()) frame->OpenDocumentFile(file);
  frame->show();
  return true;
}

int CPLApp::ExitInstance(int code) {
  if (!frame) return code;
  frame.reset();
  recentFiles.Save(*profile);
  profile->sync();
  const bool saved = settings.Save(*backend);
  return code == 0 && !saved ? 1 : code;
}
