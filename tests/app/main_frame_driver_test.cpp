// Help > Install Quorvane Driver: the installer is found from the program's own folder (never the current
// folder), started there with "FromPLApp" and not waited for; a missing one is said with its path.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"

class CMainFrameDriverTest : public QObject {
  Q_OBJECT

 private slots:
  void startsTheInstallerBesideTheProgram() {
    qv::AppSettings settings;
    settings.columns = qv::GetDefaultColumnTable();
    CRecentFileList recent;
    CMainFrame frame(settings, recent);
    QStringList messages;
    frame.showMessage = [&](const QString& t) { messages << t; };
    QString program, folder;
    QStringList arguments;
    frame.startProgram = [&](const QString& p, const QStringList& a, const QString& f) {
      program = p;
      arguments = a;
      folder = f;
      return true;
    };
    const QString driverDir = QCoreApplication::applicationDirPath() + QStringLiteral("/driver");
    const QString installer = driverDir + QStringLiteral("/instaro");
    QVERIFY2(!QFileInfo::exists(installer), "left over from an earlier run");

    // An installer in the current folder's driver/ is not taken.
    QTemporaryDir cwd;
    QVERIFY(QDir(cwd.path()).mkpath(QStringLiteral("driver")));
    QFile(cwd.filePath(QStringLiteral("driver/instaro"))).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    frame.Action(qv::cmd::kInstallDriver)->trigger();
    QDir::setCurrent(previous);
    QCOMPARE(messages, QStringList{QStringLiteral("Driver Installer files not found.\n\n \"%1\"")
                                       .arg(QDir::toNativeSeparators(installer))});
    QVERIFY(program.isEmpty());

    // Beside the program: started in its own folder with the one argument.
    QVERIFY(QDir().mkpath(driverDir));
    QFile(installer).open(QIODevice::WriteOnly);
    frame.Action(qv::cmd::kInstallDriver)->trigger();
    QFile::remove(installer);
    QDir().rmdir(driverDir);
    QCOMPARE(program, installer);
    QCOMPARE(arguments, QStringList{QStringLiteral("FromPLApp")});
    QCOMPARE(folder, driverDir);
    QCOMPARE(messages.size(), 1);
  }
};

QTEST_MAIN(CMainFrameDriverTest)
#include "main_frame_driver_test.moc"
