// The driver installer's dialog on real widgets: "FromPLApp" exact and case-sensitive, the worker with its
// timer and status line, the dialog refusing to close while installing, Repair/Force Install reaching the
// backend, the result boxes, and the About box. The backend is the udev one on a scratch root.
#include "installer/instaro_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/driver/udev_rules.h"

namespace fs = std::filesystem;
using namespace qv::driver;

namespace {

const fs::path kShippedRules =
    fs::path(QV_TEST_DATA_DIR) / ".." / ".." / "installer" / "driver" / "70-quorvane.rules";
// The install runs on a worker and starts processes: on a loaded machine it takes far longer than on a quiet
// one.
constexpr int kInstallWaitMs = 60000;
// Each test stops the dialog's 1 s timer once the install has started and calls OnTimer() itself: the timer
// would otherwise take the finished install (and clear `finished`) while the test waits for it.

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

class CInstaroDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // One folder per process: another test run on the machine must not delete this one's package.
    root =
        fs::temp_directory_path() / ("qv_instaro_test_" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(root);
    fs::create_directories(root / "pkg");
    fs::create_directories(root / "etc");
    fs::create_directories(root / "sys" / "2-1");
    std::ofstream(root / "sys" / "2-1" / "idVendor") << "1209\n";
    std::ofstream(root / "sys" / "2-1" / "idProduct") << "5af0\n";
    fs::copy_file(kShippedRules, root / "pkg" / "70-quorvane.rules");
    settings = UdevSettings{};
    settings.rulesDir = (root / "etc").string();
    settings.usbDevicesDir = (root / "sys").string();
    settings.reloadCommand = {"true"};
    settings.triggerCommand = {"true"};
    settings.privileged = true;
    settings.packagedRule = (root / "usr" / "70-quorvane.rules").string();
    settings.probeUsbIds = "1209:5af0";
    previous = fs::current_path();
    fs::current_path(root / "pkg");
  }
  void cleanup() {
    fs::current_path(previous);
    fs::remove_all(root);
  }

  void startsAtOnceOnlyWithFromPLApp_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("starts");
    QTest::newRow("FromPLApp") << "FromPLApp" << true;
    QTest::newRow("none") << "" << false;
    QTest::newRow("lower case") << "fromplapp" << false;
    QTest::newRow("upper case") << "FROMPLAPP" << false;
    QTest::newRow("more") << "FromPLApp x" << false;
  }
  void startsAtOnceOnlyWithFromPLApp() {
    QFETCH(QString, commandLine);
    QFETCH(bool, starts);
    CInstaroDlg dlg(std::make_unique<CUdevInstallBackend>(settings), commandLine);
    std::vector<ResultMessage> boxes;
    dlg.showMessage = [&](const ResultMessage& m) { boxes.push_back(m); };
    QCOMPARE(dlg.windowTitle(), QStringLiteral("PD Pelorin Driver Setup"));
    QCOMPARE(dlg.InstallButton()->isEnabled(), !starts);
    QCOMPARE(dlg.Timer().isActive(), starts);
    if (!starts) {
      QCOMPARE(dlg.StatusLabel()->text(), QString());
      QVERIFY(!fs::exists(root / "etc" / "70-quorvane.rules"));
      return;
    }
    QCOMPARE(dlg.Timer().interval(), 1000);
    dlg.Timer().stop();  // the test plays the timer
    QCOMPARE(dlg.StatusLabel()->text(), QStringLiteral("Install driver...."));
    QTRY_VERIFY_WITH_TIMEOUT(dlg.finished.load(), kInstallWaitMs);
    dlg.OnTimer();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("Driver is installed successfully."));
    QCOMPARE(dlg.StatusLabel()->text(), QStringLiteral("Install driver completed."));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
  }

  void refusesToCloseWhileInstalling() {
    settings.reloadCommand = {"sleep", "1"};  // udev takes its time
    CInstaroDlg dlg(std::make_unique<CUdevInstallBackend>(settings), QString());
    std::vector<ResultMessage> boxes;
    dlg.showMessage = [&](const ResultMessage& m) { boxes.push_back(m); };
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.CancelButton()->isEnabled());
    QTest::mouseClick(dlg.InstallButton(), Qt::LeftButton);
    dlg.Timer().stop();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.InstallButton(), dlg.CancelButton(),
                                                      dlg.RepairBox(), dlg.ForceInstallBox()})
      QVERIFY(!w->isEnabled());
    QVERIFY(dlg.installing.load());
    dlg.grab().save(QDir::temp().filePath("qv_instaro_installing.png"));
    QVERIFY(!dlg.close());  // the title bar's close
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.reject();
    QVERIFY(dlg.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dlg.finished.load(), kInstallWaitMs);
    QVERIFY(dlg.isVisible());
    dlg.OnTimer();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("Driver is installed successfully."));
    QCOMPARE(boxes[0].icon, MessageIcon::kInformation);
    QVERIFY(!dlg.isVisible());
  }

  void repairAndForceInstallReachTheBackend() {
    const fs::path installed = root / "etc" / "70-quorvane.rules";
    std::ofstream(installed) << "# someone else's\n";
    auto run = [&](bool force) {
      CInstaroDlg dlg(std::make_unique<CUdevInstallBackend>(settings), QString());
      std::string text;
      dlg.showMessage = [&](const ResultMessage& m) { text = m.text; };
      dlg.ForceInstallBox()->setChecked(force);
      QTest::mouseClick(dlg.InstallButton(), Qt::LeftButton);
      dlg.Timer().stop();
      for (int i = 0; i < kInstallWaitMs / 10 && !dlg.finished.load(); ++i) QTest::qWait(10);
      dlg.OnTimer();
      return dlg.forceInstall == force ? text : std::string("flag lost");
    };
    QCOMPARE(run(false), std::string("Driver has been installed already."));
    QCOMPARE(Read(installed), std::string("# someone else's\n"));
    QCOMPARE(run(true), std::string("Driver is installed successfully."));
    QCOMPARE(Read(installed), Read(kShippedRules));

    // Nothing to install: the package is in neither place.
    fs::remove(root / "pkg" / "70-quorvane.rules");
    CInstaroDlg dlg(std::make_unique<CUdevInstallBackend>(settings), QStringLiteral("FromPLApp"));
    ResultMessage box;
    dlg.showMessage = [&](const ResultMessage& m) { box = m; };
    dlg.Timer().stop();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.finished.load(), kInstallWaitMs);
    dlg.OnTimer();
    QCOMPARE(box.text, std::string("Driver files not found."));
    QCOMPARE(box.icon, MessageIcon::kError);
  }

  void aboutBox() {
    CInstaroDlg dlg(std::make_unique<CUdevInstallBackend>(settings), QString());
    QString caption, text;
    dlg.execAbout = [&](QDialog& about) {
      caption = about.windowTitle();
      for (QLabel* l : about.findChildren<QLabel*>())
        if (!l->text().isEmpty()) text = l->text();
      about.grab().save(QDir::temp().filePath("qv_instaro_about.png"));
    };
    QTest::mouseClick(dlg.AboutButton(), Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("About PD Pelorin Driver Setup"));
    QCOMPARE(text, QStringLiteral("USB PD Analyzer PD Pelorin Driver Setup, Version 1.0"));
  }

 private:
  fs::path root, previous;
  UdevSettings settings;
};

QTEST_MAIN(CInstaroDlgTest)
#include "instaro_dlg_test.moc"
