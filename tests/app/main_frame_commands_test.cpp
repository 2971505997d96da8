// The main window's commands: the command table's rules without a window, and on real widgets the menu
// texts, keys, prompts and tooltips, the toolbar order, the enabling rules and check marks, the keys
// reaching the list, and the timer's status line and first-tick driver prompt.
#include <QDockWidget>
#include <QMessageBox>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "app/shell/command_table.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/pl_log_view.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"

using namespace qv::cmd;

namespace {

// Checks the main window's command layer in two ways: pure table lookups (FindCommand,
// CommandEnabled, CommandChecked) fed hand-built CommandFacts, and a real CMainFrame whose
// QActions are read by command id. Each frame is built on the test's own settings and recent-file
// members, which init() resets before every test and data row, and the frame writes its toggles
// back into those same settings, so tests assert on them directly. WriteNegotiateCapture records a
// simulated capture to a temporary file for the tests that need an open document. Timer behaviour
// is driven by calling OnTimer() by hand and swapping the frame's checkConnection and
// driverInstallPrompt callbacks, so no hardware or modal dialog is needed. These two strings are
// the exact status lines the timer test expects with and without a probe.
constexpr char kDisconnected[] = "Disconnected.  (Connect Quorvane Device to USB port.)";
constexpr char kConnected[] = "Connected.  (Push \"Run\" button to start capturing.)";

// Builds a simulated session from the "negotiate" scenario with a default generator config and
// writes it as a record file; it returns true only when the write succeeds and at least one
// message was recorded, and the error text is dropped.
bool WriteNegotiateCapture(const QString& path) {
  qv::sim::CSimSession session(qv::sim::MakeScenario("negotiate", 3), qv::sim::GeneratorConfig{});
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path.toStdString(), session, {}, result, error) && result.messages > 0;
}

}  // namespace

// Every test reads the shared settings and recent list below; none of them keeps a frame alive
// past its own function.
class CMainFrameCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and before each data row, so toggles a previous
  // frame wrote into settings never leak into the next frame; the column table is filled from the
  // default so every frame starts with the same list layout.
  void init() {
    settings = qv::AppSettings{};
    settings.columns = qv::GetDefaultColumnTable();
    recent = CRecentFileList{};
  }

  // Works on the static tables alone, with no window: ids must be unique, and every menu or
  // toolbar id must be 0 or have a row.
  void tableIsComplete() {
    // Every id the menus and the toolbar show has one row; a missing row would leave a hole in a menu.
    QSet<int> ids;
    for (const qv::CommandSpec& c : qv::CommandTable()) {
      // The failure message carries the duplicate id so the clashing row can be found.
      QVERIFY2(!ids.contains(c.id), qPrintable(QString::number(c.id)));
      ids.insert(c.id);
    }
    for (const qv::MenuSpec& menu : qv::MenuLayout())
      for (int id : menu.ids) QVERIFY2(id == 0 || ids.contains(id), menu.title);
    for (int id : qv::ToolBarLayout()) QVERIFY(id == 0 || ids.contains(id));
  }

  // Each row names a command, the facts that hold as space-separated words, whether the frame has
  // wired a handler, and the expected enabled and checked results.
  void rules_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("facts");  // the facts that are true, by name
    QTest::addColumn<bool>("hasHandler");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::newRow("save: record file") << int(kFileSave) << "path" << true << true << false;
    QTest::newRow("save: no record file") << int(kFileSave) << "" << true << false << false;
    QTest::newRow("save: while loading") << int(kFileSave) << "path loading" << true << false << false;
    QTest::newRow("save: while capturing") << int(kFileSave) << "path capture" << true << false << false;
    // Without a handler a command stays disabled even when its facts, here a document path, would
    // allow it.
    QTest::newRow("export: no handler yet") << int(kExport) << "path" << false << false << false;
    QTest::newRow("run: connected") << int(kRun) << "connected" << true << true << false;
    QTest::newRow("run: no probe") << int(kRun) << "" << true << false << false;
    QTest::newRow("run: already capturing") << int(kRun) << "connected capture" << true << false << false;
    QTest::newRow("stop: capturing") << int(kStop) << "capture" << true << true << false;
    QTest::newRow("clear: samples") << int(kClear) << "samples" << true << true << false;
    QTest::newRow("record settings: capturing")
        << int(kRecordSettings) << "capture" << true << false << false;
    // Calibration is disabled even with a probe, a path and samples all present.
    QTest::newRow("calibration: never")
        << int(kCalibration) << "connected path samples" << true << false << false;
    QTest::newRow("find next: loading") << int(kFindNext) << "loading" << true << false << false;
    // kRecentFile1 + 1 is the second recent slot: it needs recentCount of at least 2, so one entry
    // leaves it off and two turn it on.
    QTest::newRow("second recent: one entry") << int(kRecentFile1 + 1) << "recent1" << true << false << false;
    QTest::newRow("second recent: two entries")
        << int(kRecentFile1 + 1) << "recent2" << true << true << false;
    QTest::newRow("disable filters: filters on")
        << int(kDisableDisplayFilters) << "filters" << true << true << false;
    // The "disable filters" item is checked exactly when display filters are off.
    QTest::newRow("disable filters: filters off")
        << int(kDisableDisplayFilters) << "" << true << true << true;
    QTest::newRow("plots: graph hidden") << int(kShowMeasuringPoints) << "plots" << true << false << true;
    // Only ccTermination[1] is set to Rp 1.5 A, so the CC2 item at offset 2 is checked while the
    // CC1 item at the same offset is not.
    QTest::newRow("cc2 rp 1.5 A: line 2 has it") << int(kCc2None + 2) << "cc cc2rp15" << true << true << true;
    QTest::newRow("cc1 rp 1.5 A: line 2 has it")
        << int(kCc1None + 2) << "cc cc2rp15" << true << true << false;
    QTest::newRow("cc: no probe answers") << int(kCc1None) << "" << true << false << false;
    // An active capture on its own does not mean the probe takes commands, so the CC items stay
    // disabled.
    QTest::newRow("cc2 ra: no probe answers") << int(kCc2None + 5) << "capture" << true << false << false;
    QTest::newRow("fw update mode: probe answers")
        << int(kFirmwareUpdateMode) << "cc" << true << true << false;
    QTest::newRow("fw update mode: no probe answers")
        << int(kFirmwareUpdateMode) << "path samples" << true << false << false;
    // Install Driver is disabled once a probe is connected.
    QTest::newRow("install driver: connected")
        << int(kInstallDriver) << "connected" << true << false << false;
  }

  // Turns the fact words into CommandFacts; words not listed leave their flags at the struct's
  // defaults, and unknown words are ignored.
  void rules() {
    QFETCH(int, id);
    QFETCH(QString, facts);
    QFETCH(bool, hasHandler);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    const QStringList on = facts.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qv::CommandFacts f;
    f.loading = on.contains(QLatin1String("loading"));
    f.captureActive = on.contains(QLatin1String("capture"));
    f.connected = on.contains(QLatin1String("connected"));
    f.hasPath = on.contains(QLatin1String("path"));
    f.hasSamples = on.contains(QLatin1String("samples"));
    f.displayFiltersOn = on.contains(QLatin1String("filters"));
    f.graphShowPlots = on.contains(QLatin1String("plots"));
    f.probeTakesCommands = on.contains(QLatin1String("cc"));
    // Only the CC2 slot is touched; the CC1 slot keeps its default termination.
    if (on.contains(QLatin1String("cc2rp15"))) f.ccTermination[1] = qv::kTermRp1A5;
    // "recent2" wins over "recent1": "recent1" gives 1, "recent2" gives 2, neither gives 0.
    f.recentCount = on.contains(QLatin1String("recent2")) ? 2 : on.contains(QLatin1String("recent1")) ? 1 : 0;
    const qv::CommandSpec* command = qv::FindCommand(id);
    QVERIFY(command != nullptr);
    QCOMPARE(qv::CommandEnabled(*command, f, hasHandler), enabled);
    QCOMPARE(qv::CommandChecked(*command, f), checked);
  }

  // The text column is the menu label with its & mnemonic, a tab and the key text; an empty key
  // means no shortcut and an empty prompt means no status tip.
  void commandTexts_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("tooltip");
    // Each Find command shows the key it really has and the prompt of what it does.
    QTest::newRow("find") << int(kFind) << "&Find\tCtrl+F"
                          << "Ctrl+F"
                          << "Find PD Message"
                          << "Find";
    QTest::newRow("find prev") << int(kFindPrev) << "Find &Prev\tShift+F3"
                               << "Shift+F3"
                               << "Find Previous PD Message"
                               << "Find Prev";
    QTest::newRow("find next") << int(kFindNext) << "Find &Next\tF3"
                               << "F3"
                               << "Find Next PD Message"
                               << "Find Next";
    QTest::newRow("open") << int(kFileOpen) << "&Open...\tCtrl+O"
                          << "Ctrl+O"
                          << "Open a record file"
                          << "Open";
    QTest::newRow("run") << int(kRun) << "&Run\tCtrl+R"
                         << "Ctrl+R"
                         << "Start Recording"
                         << "Start";
    QTest::newRow("show graph") << int(kShowGraph) << "&Show Graph\tF7"
                                << "F7"
                                << "Enable Graph View"
                                << "Graph";
    QTest::newRow("filters") << int(kDisplayFilterSettings) << "Display Filter Settings"
                             << ""
                             << "Conigure Display Filter Settings"
                             << "Display Filter Settings";
    QTest::newRow("direction") << int(kVbusCurrentDirection) << "VBUS Current Direction Setting"
                               << ""
                               << "VBUS Current Direction Setting"
                               << "Select VBUS Current Positive Direction";
    QTest::newRow("cc2 rp 3a") << int(kCc2None + 3) << "CC2 Rp (3.0A @ 5V)"
                               << ""
                               << ""
                               << "CC2 Rp (3.0A @ 5V)";
  }

  // A full frame is built for each row, and its action is looked up by command id.
  void commandTexts() {
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, prompt);
    QFETCH(QString, tooltip);
    CMainFrame frame(settings, recent);
    QAction* a = frame.Action(id);
    QVERIFY(a != nullptr);
    QCOMPARE(a->text(), text);
    // PortableText gives the same key names on every platform, so "Ctrl+F" compares equal even
    // where the native text differs.
    QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), key);
    QCOMPARE(a->statusTip(), prompt);
    QCOMPARE(a->toolTip(), tooltip);
  }

  // Separators are recorded as 0 and other actions by the command id kept in data(), so the list
  // can be compared one for one with ToolBarLayout.
  void toolBarOrder() {
    CMainFrame frame(settings, recent);
    QList<int> ids;
    for (QAction* a : frame.StandardToolBar()->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
    // The toolbar is the layout's list, read from it rather than copied here.
    QList<int> expected;
    for (int id : qv::ToolBarLayout()) expected << id;
    QCOMPARE(ids, expected);
  }

  // Walks three states (empty, document open, probe connected and set) and checks which of the
  // watched commands are enabled in each.
  void enablingRules() {
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("c.plc"));
    QVERIFY(WriteNegotiateCapture(capture));
    CMainFrame frame(settings, recent);
    // Keeps the order of the ids passed in, so every expected list below follows the order of
    // watched.
    auto enabled = [&frame](std::initializer_list<int> ids) {
      QList<int> on;
      for (int id : ids)
        if (frame.Action(id)->isEnabled()) on << id;
      return on;
    };
    const std::initializer_list<int> watched = {
        kFileNew,  kFileOpen,      kFileSave, kFileSaveAs,         kExport,
        kRun,      kStop,          kClear,    kCalibration,        kFind,
        kFindNext, kInstallDriver, kCc1None,  kFirmwareUpdateMode, kAppAbout};
    // Nothing open, no probe, nothing behind the capture commands yet.
    QCOMPARE(enabled(watched),
             (QList<int>{kFileNew, kFileOpen, kFind, kFindNext, kInstallDriver, kAppAbout}));

    // An open record file brings in Save, Save As and Export; Run and Clear stay off without a
    // probe.
    QVERIFY(frame.OpenDocumentFile(capture));
    QCOMPARE(enabled(watched), (QList<int>{kFileNew, kFileOpen, kFileSave, kFileSaveAs, kExport, kFind,
                                           kFindNext, kInstallDriver, kAppAbout}));

    // A connected probe brings the capture and probe commands to their own rules.
    settings.recordFileFolder = dir.path().toStdString();
    settings.recordDoNotAskAgain = true;
    frame.AttachProbe(std::make_unique<CSimProbeLink>());
    // Attached but not found yet: the probe commands would reach nothing.
    QVERIFY(!frame.IsConnected());
    // Attaching alone does not connect; IsConnected only turns true through timer ticks.
    QVERIFY(!frame.Action(kCc1None)->isEnabled());
    QVERIFY(!frame.Action(kFirmwareUpdateMode)->isEnabled());
    // Polls for at most 200 rounds of 10 ms, about two seconds, calling OnTimer directly instead
    // of waiting on the frame's own timer.
    for (int i = 0; i < 200 && !frame.IsConnected(); ++i) {
      QTest::qWait(10);
      frame.OnTimer();
    }
    QVERIFY(frame.IsConnected());
    frame.Action(kCc1None + 4)->trigger();  // the probe takes CC1 Rd
    // Connected: Run, Clear and the probe commands come on, Install Driver goes off, and Stop
    // waits for a capture.
    QCOMPARE(enabled(watched), (QList<int>{kFileNew, kFileOpen, kFileSave, kFileSaveAs, kExport, kRun, kClear,
                                           kFind, kFindNext, kCc1None, kFirmwareUpdateMode, kAppAbout}));
    QVERIFY(frame.Action(kCc1None + 4)->isChecked());  // CC1 Rd
    QVERIFY(frame.Action(kCc2None)->isChecked());      // CC2 None
    QVERIFY(!frame.Action(kCc1None)->isChecked());
    frame.Action(kRun)->trigger();
    QVERIFY(frame.CaptureActive());
    // Stops the capture the Run trigger started before the frame is destroyed at the end of the
    // test.
    frame.Stop();
  }

  // The window is shown so the graph pane's visibility can be read; each toggle must update both
  // the action's check mark and the setting behind it.
  void graphSwitches() {
    CMainFrame frame(settings, recent);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(frame.Action(kShowGraph)->isChecked());
    frame.Action(kGraphAutoScroll)->trigger();
    QVERIFY(!settings.graphAutoScroll);
    QVERIFY(!frame.Action(kGraphAutoScroll)->isChecked());
    frame.Action(kShowPDPackets)->trigger();
    QVERIFY(!settings.graphShowPDPackets);

    // Hiding the graph disables its sub-options, and showing it again brings them back.
    frame.Action(kShowGraph)->trigger();
    QVERIFY(!frame.GraphPane()->isVisible());
    QVERIFY(!frame.Action(kShowGraph)->isChecked());
    for (int id : {kShowMeasuringPoints, kShowPDPackets, kGraphAutoScroll})
      QVERIFY(!frame.Action(id)->isEnabled());
    frame.Action(kShowGraph)->trigger();
    QVERIFY(frame.GraphPane()->isVisible());
    QVERIFY(frame.Action(kShowMeasuringPoints)->isEnabled());

    // Filters start off, so "disable filters" starts checked; triggering it turns filters on and
    // clears the mark.
    QVERIFY(frame.Action(kDisableDisplayFilters)->isChecked());
    frame.Action(kDisableDisplayFilters)->trigger();
    QVERIFY(frame.DisplayFiltersOn());
    QVERIFY(!frame.Action(kDisableDisplayFilters)->isChecked());
    frame.Action(kMessageAutoScroll)->trigger();
    QVERIFY(!settings.pdMessageAutoScroll);
  }

  // Switching tolerant decoding on must reparse the same open file with the new option and keep
  // the document path; turning it off again clears the option.
  void tolerantDecodingReadsTheFileAgain() {
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("c.plc"));
    QVERIFY(WriteNegotiateCapture(capture));
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    const int64_t count = frame.Document().store.PacketCount();
    QVERIFY(!frame.Action(kDecodeTolerant)->isChecked());
    QVERIFY(frame.Action(kDecodeTolerant)->isCheckable());
    frame.Action(kDecodeTolerant)->trigger();
    QVERIFY(settings.decodeTolerant);
    QVERIFY(frame.Action(kDecodeTolerant)->isChecked());
    QVERIFY(frame.Document().pass.Options().tolerant);
    QCOMPARE(frame.Document().documentPath, capture.toStdString());
    // The capture decodes fully either way, so the packet count must not change.
    QCOMPARE(frame.Document().store.PacketCount(), count);  // a clean capture: nothing more to recover
    frame.Action(kDecodeTolerant)->trigger();
    QVERIFY(!settings.decodeTolerant);
    QVERIFY(!frame.Document().pass.Options().tolerant);
  }

  // The window must be active so key clicks reach the list; with criteria that match every packet
  // each F3 moves exactly one row.
  void findKeysStepThroughList() {
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("c.plc"));
    QVERIFY(WriteNegotiateCapture(capture));
    CMainFrame frame(settings, recent);
    QStringList messages;
    frame.showMessage = [&messages](const QString& t) { messages << t; };
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QVERIFY(frame.OpenDocumentFile(capture));
    CFindCriteria everything;
    everything.SetAll(true);
    frame.LogView()->SetFindCriteria(everything);
    frame.LogView()->setFocus();
    // Starting on packet 4, F3 moves to row 5 and two Shift+F3 presses step back to row 3.
    QVERIFY(frame.LogView()->SelectPacket(frame.Document().store.PacketAt(4)));

    QTest::keyClick(frame.LogView(), Qt::Key_F3);
    QCOMPARE(frame.LogView()->SelectedRow(), 5);
    QTest::keyClick(frame.LogView(), Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(frame.LogView(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(frame.LogView()->SelectedRow(), 3);
    // No text may go through showMessage while stepping, since every row matches.
    QVERIFY(messages.isEmpty());
  }

  // The timer's status line and the driver prompt: only for a probe that is there but closed to this user,
  // once per run, and never over another box.
  void timerStatusAndDriverPrompt_data() {
    // "connected" is decided only by the checkConnection callback; "denied" attaches a simulated
    // link refused access.
    QTest::addColumn<QString>("probe");  // none, connected (the seam), denied (a simulated probe)
    QTest::addColumn<bool>("launch");
    QTest::addColumn<bool>("doNotAskAgain");
    QTest::addColumn<bool>("boxOpen");  // a message box is up during the first ticks
    QTest::addColumn<int>("prompts");
    QTest::addColumn<bool>("launchAfter");
    QTest::addColumn<QString>("status");
    QTest::newRow("no probe") << "none" << true << false << false << 0 << true << kDisconnected;
    QTest::newRow("probe answers") << "connected" << true << false << false << 0 << false << kConnected;
    QTest::newRow("probe denied") << "denied" << true << false << false << 1 << true << kDisconnected;
    // When the prompt returns true the frame clears launchDriverInstaller, so it is false
    // afterwards.
    QTest::newRow("probe denied, do not ask again")
        << "denied" << true << true << false << 1 << false << kDisconnected;
    // With launching switched off there is no prompt at all.
    QTest::newRow("probe denied, switched off")
        << "denied" << false << false << false << 0 << false << kDisconnected;
    QTest::newRow("probe denied, box open")
        << "denied" << true << false << true << 1 << true << kDisconnected;
  }

  // The prompt callback counts calls, notes whether the box was visible at the time, and returns
  // the row's do-not-ask choice.
  void timerStatusAndDriverPrompt() {
    QFETCH(QString, probe);
    QFETCH(bool, launch);
    QFETCH(bool, doNotAskAgain);
    QFETCH(bool, boxOpen);
    QFETCH(int, prompts);
    QFETCH(bool, launchAfter);
    QFETCH(QString, status);
    settings.launchDriverInstaller = launch;
    CMainFrame frame(settings, recent);
    // Before the first tick the status line still reads "Ready".
    QCOMPARE(frame.StatusText(), QStringLiteral("Ready"));
    int shown = 0;
    bool shownOverBox = false;
    frame.checkConnection = [probe] { return probe == QLatin1String("connected"); };
    if (probe == QLatin1String("denied")) {
      auto link = std::make_unique<CSimProbeLink>();
      link->SetNoAccess(true);
      frame.AttachProbe(std::move(link));
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvane"), QStringLiteral("Bad file"),
                    QMessageBox::Ok, &frame);
    frame.driverInstallPrompt = [&] {
      ++shown;
      shownOverBox = box.isVisible();
      return doNotAskAgain;
    };
    // Two ticks under an open box must not prompt; once it is accepted, the ticks below may.
    if (boxOpen) {
      box.open();
      frame.OnTimer();
      frame.OnTimer();
      QCOMPARE(shown, 0);
      box.accept();
    }
    frame.OnTimer();
    // The second tick proves the prompt is not repeated within a run.
    frame.OnTimer();  // once per run
    QCOMPARE(shown, prompts);
    QVERIFY(!shownOverBox);
    QCOMPARE(settings.launchDriverInstaller, launchAfter);
    QCOMPARE(frame.StatusText(), status);
    // Install Driver stays enabled unless the probe is connected.
    QCOMPARE(frame.Action(kInstallDriver)->isEnabled(), probe != QLatin1String("connected"));
  }

 private:
  // Passed to each frame, which writes its toggles back here, so tests read the results straight
  // from this member.
  qv::AppSettings settings;
  CRecentFileList recent;
};

QTEST_MAIN(CMainFrameCommandsTest)
#include "main_frame_commands_test.moc"
