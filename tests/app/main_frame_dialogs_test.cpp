// The main window's dialog commands on real widgets: File > Export and the automatic export another program
// asks for, the current direction turning every shown current round, About with and without the simulated
// probe (and its firmware-update command), and the driver-install prompt at the first tick.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/export_dlg.h"
#include "app/dialogs/launch_driver_installer_dlg.h"
#include "app/dialogs/vbus_current_dir_cfg.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/device/probe_protocol.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "sim_capture.h"

using namespace qv::cmd;

namespace {

// Returns the first driver-installer prompt among the frame's descendants that is visible, or null
// when none is; hidden prompts still parented to the frame are passed over.
CLaunchDriverInstallerDlg* OpenPrompt(QWidget* frame) {
  for (auto* dlg : frame->findChildren<CLaunchDriverInstallerDlg*>())
    if (dlg->isVisible()) return dlg;
  return nullptr;
}

}  // namespace

// Every slot builds its own CMainFrame over the settings and recent-file list that init resets, so
// the only carry-over inside a slot is what the frame writes back into those shared objects.
class MainFrameDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function: a fresh temporary folder holding a simulated capture, default
  // columns, an empty recent list and no collected messages.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    capture = dir->filePath(QStringLiteral("capture.plc"));
    QVERIFY(qv::test::WriteSimCapture(capture, "negotiate", 5));
    settings = qv::AppSettings{};
    settings.columns = qv::GetDefaultColumnTable();
    // Off here so that only the driver test, which turns it on, meets the modal installer prompt
    // at a first OnTimer.
    settings.launchDriverInstaller = false;
    recent = CRecentFileList{};
    messages.clear();
  }

  void ExportFromTheMenuAndTheToolbar() {
    CMainFrame frame(settings, recent);
    // Messages are collected instead of shown, so the test can compare their text.
    frame.showMessage = [this](const QString& t) { messages << t; };
    QAction* exportAction = frame.Action(kExport);
    QVERIFY(frame.StandardToolBar()->actions().contains(exportAction));
    QVERIFY(!exportAction->isEnabled());  // no record file yet
    QVERIFY(frame.OpenDocumentFile(capture));
    // Enabled states are recomputed explicitly before the check rather than assumed from the open.
    frame.UpdateCommandStates();
    QVERIFY(exportAction->isEnabled());

    int shown = 0;
    // Replaces the dialog's exec: it shows the dialog, presses Export and waits until the dialog
    // hides itself; the short poll interval lets completion be noticed within the wait.
    frame.execExport = [&](CExportDlg& dlg) {
      ++shown;
      // The frame may hand the dialog over modal or not yet shown; either case passes.
      QVERIFY(dlg.isModal() || !dlg.isVisible());
      dlg.showMessage = [this](const QString& t, const QString&) { messages << t; };
      dlg.pollTimer->setInterval(10);
      dlg.show();
      dlg.exportButton->click();
      QTRY_VERIFY(!dlg.isVisible());
    };
    exportAction->trigger();
    QCOMPARE(shown, 1);
    // The dialog's own message hook feeds the same list, so this is the single completion message
    // and nothing else.
    QCOMPARE(messages, QStringList{QStringLiteral("Export Completed.")});
    // The output is named from the capture in its folder: capture.plc gives capture_export.csv.
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("capture_export.csv"))).size() > 0);
  }

  void AutomaticExport() {
    CMainFrame frame(settings, recent);
    QString reason;
    // With nothing opened the request is refused and the reason is written through the pointer.
    QVERIFY(!frame.StartAutomaticExport(&reason));
    QCOMPARE(reason, QStringLiteral("the document has no record file"));
    QVERIFY(frame.OpenDocumentFile(capture));

    QVERIFY(frame.StartAutomaticExport(&reason));
    QVERIFY(reason.isEmpty());
    QPointer<CExportDlg> dlg = frame.AutomaticExportDialog();
    // Unlike the menu export, the automatic one runs modeless, already visible, with itemsBoth
    // checked.
    QVERIFY(dlg && dlg->isVisible() && !dlg->isModal());
    QVERIFY(dlg->itemsBoth->isChecked());
    // A second request while the first still runs is refused with its own reason.
    QVERIFY(!frame.StartAutomaticExport(&reason));
    QCOMPARE(reason, QStringLiteral("an export is already running"));
    // Shortened after start, because the dialog only exists once StartAutomaticExport returns.
    dlg->pollTimer->setInterval(10);
    // It closes itself when done, without a message box.
    QTRY_VERIFY(dlg.isNull());
    QVERIFY(frame.AutomaticExportDialog() == nullptr);
    const QString out = dir->filePath(QStringLiteral("capture_export.csv"));
    QVERIFY(QFileInfo(out).size() > 0);

    // The next request while the first file stands: a numbered name.
    QVERIFY(frame.StartAutomaticExport());
    frame.AutomaticExportDialog()->pollTimer->setInterval(10);
    QTRY_VERIFY(frame.AutomaticExportDialog() == nullptr);
    QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("capture_export (1).csv"))));
  }

  void DocumentChangeEndsAnAutomaticExport() {
    CMainFrame frame(settings, recent);
    // A document with no file behind it: 400000 samples 10 time units apart, enough to catch the
    // export still in progress.
    CCaptureStore& store = frame.Document().store;
    frame.Document().documentPath = dir->filePath(QStringLiteral("big.plc")).toStdString();
    // Without a record file StartAutomaticExport would refuse, as the previous test shows.
    frame.Document().pass.SetRecordFile(frame.Document().documentPath);
    for (uint64_t t = 0; t < 400000; ++t) {
      CVbusInfo s;
      s.time = t * 10;
      store.AppendSample(s, s.time);
    }
    QVERIFY(frame.StartAutomaticExport());
    QPointer<CExportDlg> dlg = frame.AutomaticExportDialog();
    QVERIFY(dlg && dlg->ExportInProgress());
    // A new document must not free what the worker reads: the export is aborted and waited for first.
    QVERIFY(frame.NewDocument());
    // The dialog is destroyed, the store is emptied, and neither the finished CSV nor its .part
    // file is left behind.
    QTRY_VERIFY(dlg.isNull());
    QCOMPARE(store.SampleCount(), int64_t{0});
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("big_export.csv"))));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("big_export.csv.part"))));
  }

  void CurrentDirectionTurnsCurrentsRound() {
    settings.columns[5].shown = 1;  // VBUS Current [A]
    CMainFrame frame(settings, recent);
    frame.show();
    QVERIFY(frame.OpenDocumentFile(capture));
    QAbstractItemModel* model = frame.LogView()->model();
    int column = -1;
    // Found by header text, since the column's index depends on which columns are shown.
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("VBUS Curr[A]")) column = c;
    QVERIFY(column >= 0);
    QStringList before;
    for (int r = 0; r < model->rowCount(); ++r) before << model->index(r, column).data().toString();

    QAction* action = frame.Action(kVbusCurrentDirection);
    QVERIFY(action->isEnabled());
    int graphRefreshes = 0;
    frame.refreshGraphs = [&graphRefreshes] { ++graphRefreshes; };
    // Cancel first, then OK: a cancelled dialog must leave the setting false and the graphs
    // untouched; an accepted one sets it and refreshes once.
    for (bool ok : {false, true}) {
      frame.execCurrentDirection = [ok](CVbusCurrentDirCfg& dlg) {
        dlg.show();
        // This choice ends as vbusCurrDirReverse true once accepted, as the comparison below
        // checks.
        dlg.pictureButton[1]->click();
        if (ok)
          dlg.okButton->click();
        else
          dlg.cancelButton->click();
        // The frame reads the return value to decide whether the dialog was accepted.
        return dlg.result() == QDialog::Accepted;
      };
      action->trigger();
      QCOMPARE(settings.vbusCurrDirReverse, ok);
      QCOMPARE(graphRefreshes, ok ? 1 : 0);
    }
    int negated = 0;
    // Fetched again, since the view may hold a different model after the direction changed.
    model = frame.LogView()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      const QString now = model->index(r, column).data().toString();
      const QString was = before[r];
      // Zero readings are skipped: they would match their negation without proving anything
      // turned.
      if (was.toDouble() == 0) continue;
      QCOMPARE(now.toDouble(), -was.toDouble());
      ++negated;
    }
    QVERIFY2(negated > 0, "the capture carries no current to turn round");
  }

  void AboutWithoutAndWithTheSimulatedProbe() {
    CMainFrame frame(settings, recent);
    QVERIFY(frame.StandardToolBar()->actions().contains(frame.Action(kAppAbout)));
    QStringList lines;
    frame.execAbout = [&lines](CAboutDlg& dlg) {
      // The dialog is read without being shown; both texts are what it fills in at construction.
      lines = QStringList{dlg.firmwareLabel->text(), dlg.serialEdit->text()};
    };
    frame.Action(kAppAbout)->trigger();
    QCOMPARE(lines, (QStringList{QStringLiteral("Not Connected"),
                                 QStringLiteral("Serial Number is not assigned.")}));

    auto sim = std::make_unique<CSimProbeLink>();
    CSimProbeLink* link = sim.get();
    frame.AttachProbe(std::move(sim));
    // Keeps the simulated link's reads short so the tick that connects returns quickly.
    frame.Capture()->connection.readTimeoutMs = 20;
    // A single tick is enough to connect to the attached simulated probe.
    frame.OnTimer();
    QVERIFY(frame.IsConnected());
    frame.execAbout = [&lines](CAboutDlg& dlg) {
      lines = QStringList{dlg.firmwareLabel->text(), dlg.serialEdit->text()};
      dlg.show();
      QVERIFY(dlg.fwUpdateButton->isEnabled());
      // The button closes the dialog and leaves the probe in firmware-update mode, with that
      // command as the last one sent.
      dlg.fwUpdateButton->click();
      QVERIFY(!dlg.isVisible());
    };
    frame.Action(kAppAbout)->trigger();
    QCOMPARE(lines, (QStringList{QStringLiteral("FW Ver : 1.10"),
                                 QStringLiteral("Serial Number : 5143A7E90B2D4C61F08E3A97")}));
    QVERIFY(link->InFirmwareUpdateMode());
    QCOMPARE(link->CommandLog().back(), uint32_t{qv::kCmdFirmwareUpdateMode});
  }

  void DriverPromptOnceAndNeverAfterAProbe() {
    settings.launchDriverInstaller = true;
    // A probe with our ids that this user may not open: what the prompt is for.
    const auto denied = [](CMainFrame& frame) {
      auto link = std::make_unique<CSimProbeLink>();
      link->SetNoAccess(true);
      frame.AttachProbe(std::move(link));
    };
    {  // Shown once; Cancel with "Do Not Ask Again" ends it for good.
      CMainFrame frame(settings, recent);
      denied(frame);
      // The first tick finds the denied probe and opens the prompt.
      frame.OnTimer();
      CLaunchDriverInstallerDlg* prompt = OpenPrompt(&frame);
      QVERIFY(prompt != nullptr);
      QVERIFY(prompt->isModal());
      // A second tick while the prompt is open must not stack another one: exactly one prompt
      // child exists.
      frame.OnTimer();
      QCOMPARE(frame.findChildren<CLaunchDriverInstallerDlg*>().size(), qsizetype{1});
      // Cancel with the box checked clears launchDriverInstaller in the shared settings, which the
      // later frames read.
      prompt->doNotAskAgainBox->click();
      prompt->cancelButton->click();
      QVERIFY(!settings.launchDriverInstaller);
    }
    settings.launchDriverInstaller = true;
    {  // "Install Driver" sends the install command; the prompt asks again at the next start.
      CMainFrame frame(settings, recent);
      frame.showMessage = [this](const QString& t) { messages << t; };
      denied(frame);
      frame.OnTimer();
      CLaunchDriverInstallerDlg* prompt = OpenPrompt(&frame);
      QVERIFY(prompt != nullptr);
      // Return presses the default button, the install command; no installer lies beside the test
      // program, so one "not found" message results and the setting stays on.
      QTest::keyClick(prompt, Qt::Key_Return);
      QCOMPARE(messages.size(), 1);
      QVERIFY(messages[0].startsWith(QStringLiteral("Driver Installer files not found.")));
      QVERIFY(settings.launchDriverInstaller);
    }
    {  // A probe at the first tick: no prompt, and none at a later start either.
      CMainFrame frame(settings, recent);
      // checkConnection reports a probe at the first tick: no prompt opens and the setting is
      // cleared.
      frame.checkConnection = [] { return true; };
      frame.OnTimer();
      QVERIFY(OpenPrompt(&frame) == nullptr);
      QVERIFY(!settings.launchDriverInstaller);
    }
    {
      // With the setting cleared by the frame above, even a denied probe no longer prompts.
      CMainFrame frame(settings, recent);
      denied(frame);
      frame.OnTimer();
      QVERIFY(OpenPrompt(&frame) == nullptr);
    }
  }

  // Whatever closes a dialog or a message box, the keyboard is back on the message list (the window's focus
  // widget, which has the keys once the window manager has made the window active again).
  void focusReturnsToTheListWhenABoxCloses() {
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    frame.show();
    // Focus checks need the window active, or the application focus widget stays empty.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.execAbout = [](CAboutDlg& dlg) {
      dlg.show();
      QTest::keyClick(&dlg, Qt::Key_Escape);
    };
    // Puts the keys on the tree first, so that ending on the log view is a real change of focus.
    const auto fromTree = [&frame] {
      frame.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&frame));
      frame.TreeView()->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frame.TreeView()));
    };
    fromTree();
    frame.Action(kAppAbout)->trigger();  // a dialog, closed by Escape
    QTRY_COMPARE(frame.focusWidget(), static_cast<QWidget*>(frame.LogView()));

    fromTree();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvane"), QStringLiteral("Bad file"),
                    QMessageBox::Ok, &frame);
    box.open();  // a message box, and the driver prompt's way of opening
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.button(QMessageBox::Ok)->click();
    QTRY_COMPARE(frame.focusWidget(), static_cast<QWidget*>(frame.LogView()));
  }

 private:
  // Recreated by init for each test, so every capture and export lands in a fresh folder.
  std::unique_ptr<QTemporaryDir> dir;
  QString capture;
  qv::AppSettings settings;
  CRecentFileList recent;
  QStringList messages;
};

QTEST_MAIN(MainFrameDialogsTest)
#include "main_frame_dialogs_test.moc"
