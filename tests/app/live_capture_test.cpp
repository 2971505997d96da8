// Live capture in the window, on real widgets with the simulated probe running faster than real time: Run
// records into a temporary folder and the list fills on the timer, Stop and closing finish the record
// file, Clear starts the next capture with a new document and file, unplugging stops it, full lists stop or
// rotate, an unusable folder and a failing disk reach the user, and Record Settings reach the probe.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/dialogs/capture_filename_dlg.h"
#include "app/dialogs/config_dlg.h"
#include "app/shell/main_frame.h"
#include "app/shell/pl_app.h"
#include "app/shell/recent_file_list.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_model.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/device/probe_protocol.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/ctrl_readouts.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"

using namespace qv::cmd;

namespace {

constexpr char kConnected[] = "Connected.  (Push \"Run\" button to start capturing.)";
constexpr char kDisconnected[] = "Disconnected.  (Connect Quorvane Device to USB port.)";
constexpr double kTimeScale = 8.0;  // device microseconds per wall microsecond

// A record file whose append fails once after `budget` bytes, as a disk that fills up and is cleaned.
class CFailingIo : public qv::RecordFileIo {
 public:
  explicit CFailingIo(size_t budget) : inner(qv::MakeStdioRecordFileIo()), budget(budget) {}
  bool Create(const std::string& path, std::string& error) override { return inner->Create(path, error); }
  size_t Append(const void* data, size_t size, std::string& error) override {
    if (!failed && written + size > budget) {
      failed = true;  // once: the next capture finds room again
      error = "No space left on device";
      return 0;
    }
    written += size;
    return inner->Append(data, size, error);
  }
  bool Finish(const uint8_t* header, uint64_t length, std::string& error) override {
    return inner->Finish(header, length, error);
  }
  bool IsOpen() const override { return inner->IsOpen(); }

 private:
  std::unique_ptr<qv::RecordFileIo> inner;
  size_t budget;
  size_t written = 0;
  bool failed = false;
};

// True when the record file's header block is the finished one and names the bytes that follow it.
bool Finished(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() <= 64) return false;
  const QByteArray h = f.read(64);
  uint64_t bytes = 0;
  std::memcpy(&bytes, h.constData() + 26, 8);  // little-endian, as the hosts we build for
  return static_cast<uint8_t>(h[24]) == 4 && static_cast<uint8_t>(h[34]) == 0xFF &&
         bytes == static_cast<uint64_t>(f.size() - 64);
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class CLiveCaptureTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    settings = qv::AppSettings{};
    settings.columns = qv::GetDefaultColumnTable();
    settings.recordFileFolder = dir->path().toStdString();
    settings.recordDoNotAskAgain = true;
    settings.recordVbusSamplingIntervalMS = 10;
    recent = CRecentFileList{};
    messages.clear();
    fileDialogShown = 0;
  }

  void cleanup() {
    frame.reset();
    link = nullptr;
    dir.reset();
  }

  // Run, messages after a tick, live readouts and buttons, Stop finishing the file, the list kept.
  void runRecordsAndStopFinishes() {
    MakeFrame();
    Tick();
    QVERIFY(frame->IsConnected());
    QCOMPARE(frame->StatusText(), QString::fromLatin1(kConnected));
    CPLCtrlView* strip = frame->CtrlView();
    QVERIFY(strip->Button(qv::kIdcRun)->isEnabled());
    QVERIFY(!strip->Button(qv::kIdcPause)->isEnabled());

    // Run starts a new document: a modified one is offered for saving first, and Cancel calls Run off.
    const QString path = dir->filePath(QStringLiteral("PDCapture.plc"));
    frame->Document().NoteMarkersChanged();
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    int asked = 0;
    frame->askSave = [&](const QString&) {
      ++asked;
      return answer;
    };
    QVERIFY(!frame->Run());
    QCOMPARE(asked, 1);
    QVERIFY(!QFile::exists(path));
    answer = QMessageBox::No;
    QTest::mouseClick(strip->Button(qv::kIdcRun), Qt::LeftButton);  // the strip's Run is the Record Run
    QCOMPARE(asked, 2);
    QVERIFY(frame->CaptureActive());
    QVERIFY(!frame->Document().Modified());
    QVERIFY(QFile::exists(path));
    QVERIFY(!frame->Action(kRun)->isEnabled());
    QVERIFY(frame->Action(kStop)->isEnabled());
    QVERIFY(!frame->Action(kRecordSettings)->isEnabled());
    QVERIFY(!frame->Action(kFileOpen)->isEnabled());

    QVERIFY(TickUntil([this] { return frame->LogView()->model()->rowCount() > 0; }));
    QVERIFY2(frame->StatusText().startsWith(QStringLiteral("Capturing... ")),
             qPrintable(frame->StatusText()));
    QVERIFY(frame->StatusText().contains(QStringLiteral("    [File Size=")));
    QVERIFY(strip->Label(qv::kIdcVbusVoltage)->text().endsWith(QStringLiteral("[V]")));
    QVERIFY(!strip->Button(qv::kIdcRun)->isEnabled());
    QVERIFY(strip->Button(qv::kIdcPause)->isEnabled());
    QVERIFY(strip->Button(qv::kIdcClear)->isEnabled());

    QTest::mouseClick(strip->Button(qv::kIdcPause), Qt::LeftButton);
    QVERIFY(WaitStopped());
    Tick();  // the final decode of what was written after the last tick
    QVERIFY(Finished(path));
    Tick();
    // What the capture holds, and that the probe is ready for the next one.
    QCOMPARE(frame->StatusText(), Counts() + QStringLiteral("    ") + QString::fromLatin1(kConnected));
    QVERIFY(frame->Action(kRun)->isEnabled());
    QVERIFY(strip->Button(qv::kIdcRun)->isEnabled());
    CPLDoc reread;
    QVERIFY(reread.OpenDocument(path.toStdString()));
    QCOMPARE(reread.store.PacketCount(), frame->Document().store.PacketCount());
    QCOMPARE(frame->LogView()->model()->rowCount(), int(frame->Document().store.PacketCount()));
    QVERIFY(messages.isEmpty());
  }

  // Clear during a capture: it stops without the final decode, and the next tick runs again — a new
  // document, the record file settings asked again, a new file; the first file is finished.
  void clearDuringCaptureStartsTheNextOne() {
    settings.recordDoNotAskAgain = false;
    MakeFrame();
    execFileDialog = [this](CCaptureFilenameDlg& dlg) {
      ++fileDialogShown;
      dlg.CaptionEdit()->selectAll();
      QTest::keyClicks(dlg.CaptionEdit(), QStringLiteral("run%1").arg(fileDialogShown));
      dlg.accept();
      return dlg.result() == QDialog::Accepted;
    };
    Tick();
    QVERIFY(frame->Run());
    QCOMPARE(fileDialogShown, 1);
    QVERIFY(TickUntil([this] { return frame->Document().store.PacketCount() > 0; }));
    frame->Action(kClear)->trigger();
    QVERIFY(WaitStopped());
    Tick();
    QVERIFY(frame->CaptureActive());
    QCOMPARE(fileDialogShown, 2);
    QVERIFY(Finished(dir->filePath(QStringLiteral("run1.plc"))));
    const QString second = dir->filePath(QStringLiteral("run2.plc"));
    QVERIFY(QFile::exists(second));
    QCOMPARE(QString::fromStdString(frame->Document().RecordFilePath()), second);
    QCOMPARE(frame->Document().store.PacketCount(), 0);  // a new document
    QVERIFY(TickUntil([this] { return frame->Document().store.SampleCount() > 0; }));

    // Outside a capture Clear is a new document.
    frame->Stop();
    QVERIFY(WaitStopped());
    Tick();
    QVERIFY(frame->Action(kClear)->isEnabled());
    frame->Action(kClear)->trigger();
    QCOMPARE(frame->Document().store.SampleCount(), 0);
    QVERIFY(!frame->Action(kClear)->isEnabled());
  }

  // A second Run under the name of an earlier record file never writes over it unasked: "Do not ask again"
  // takes the next free name; otherwise the question offers Replace, the next free name and Cancel.
  void secondRunNeverReplacesUnasked_data() {
    QTest::addColumn<bool>("doNotAsk");
    QTest::addColumn<QString>("button");       // the answer clicked; empty when no question may come
    QTest::addColumn<QString>("recordsInto");  // empty: no capture starts
    QTest::newRow("do not ask again") << true << QString() << "PDCapture-2.plc";
    QTest::newRow("next free name") << false << "Use \"PDCapture-2\""
                                    << "PDCapture-2.plc";
    QTest::newRow("replace") << false << "&Replace"
                             << "PDCapture.plc";
    QTest::newRow("cancel") << false << "Cancel" << QString();
  }

  void secondRunNeverReplacesUnasked() {
    QFETCH(bool, doNotAsk);
    QFETCH(QString, button);
    QFETCH(QString, recordsInto);
    MakeFrame();
    Tick();
    const QString first = dir->filePath(QStringLiteral("PDCapture.plc"));
    QVERIFY(frame->Run());
    QVERIFY(TickUntil([this] { return frame->Document().store.PacketCount() > 0; }));
    frame->Stop();
    QVERIFY(WaitStopped());
    Tick();
    QVERIFY(Finished(first));
    const QByteArray firstBytes = ReadFile(first);

    settings.recordDoNotAskAgain = doNotAsk;
    execFileDialog = [](CCaptureFilenameDlg& dlg) {
      dlg.DoNotAskAgainBox()->setChecked(false);
      dlg.accept();  // the default name again
      return dlg.result() == QDialog::Accepted;
    };
    QStringList asked;
    frame->execReplaceRecordPrompt = [&](QMessageBox& box) {
      asked << box.text();
      // A picture of the question for a person to judge, when QV_CAPTURE_SHOTS names a folder.
      if (const QString out = qEnvironmentVariable("QV_CAPTURE_SHOTS"); !out.isEmpty()) {
        box.show();
        box.grab().save(out + QStringLiteral("/replace-prompt.png"));
      }
      for (QAbstractButton* b : box.buttons())
        if (b->text() == button) b->click();
    };
    QCOMPARE(frame->Run(), !recordsInto.isEmpty());
    QCOMPARE(asked.size(), doNotAsk ? 0 : 1);
    if (!doNotAsk) QVERIFY2(asked[0].contains(QStringLiteral("PDCapture.plc")), qPrintable(asked[0]));
    if (recordsInto.isEmpty()) {
      QVERIFY(!frame->Capture()->thread.capturing.load());
      QCOMPARE(ReadFile(first), firstBytes);
      QCOMPARE(QDir(dir->path()).entryList({QStringLiteral("*.plc")}),
               QStringList{QStringLiteral("PDCapture.plc")});
      return;
    }
    QCOMPARE(QString::fromStdString(frame->Document().RecordFilePath()), dir->filePath(recordsInto));
    if (recordsInto != QStringLiteral("PDCapture.plc")) {
      QCOMPARE(ReadFile(first), firstBytes);  // the earlier capture is untouched
      QVERIFY2(frame->StatusText().contains(recordsInto), qPrintable(frame->StatusText()));
    }
    QVERIFY(TickUntil([this] { return frame->Document().store.PacketCount() > 0; }));
    frame->Stop();
    QVERIFY(WaitStopped());
    QVERIFY(Finished(dir->filePath(recordsInto)));
    if (recordsInto != QStringLiteral("PDCapture.plc")) QVERIFY(Finished(first));
  }

  // Clear during a capture: the next capture's document shows nothing of the old one — no progress of the
  // clearing on the status line, no peak of the old samples — while its record file settings are asked,
  // and after they are cancelled.
  void clearDuringCaptureLeavesNoStaleText() {
    settings.recordDoNotAskAgain = false;
    MakeFrame();
    QStringList seen;  // status line and peak text while the record file settings are up
    bool confirm = true;
    execFileDialog = [&](CCaptureFilenameDlg& dlg) {
      seen << frame->StatusText() << frame->CtrlView()->Label(qv::kIdcPeak)->text();
      if (confirm) dlg.accept();
      return confirm;
    };
    Tick();
    QVERIFY(frame->Run());
    QLabel* peak = frame->CtrlView()->Label(qv::kIdcPeak);
    QVERIFY(TickUntil([&] { return frame->Document().store.PacketCount() > 0 && !peak->text().isEmpty(); }));
    QStringList statuses;
    connect(frame.get(), &CMainFrame::statusChanged, this, [&statuses](const QString& t) { statuses << t; });
    seen.clear();
    confirm = false;
    frame->Action(kClear)->trigger();
    QVERIFY(WaitStopped());
    Tick();  // the next Run: a new document, then the record file settings (cancelled here)
    QCOMPARE(seen.size(), 2);
    QVERIFY2(statuses.join('|').contains(QStringLiteral("Deleting")), qPrintable(statuses.join('|')));
    QVERIFY2(!seen[0].contains(QStringLiteral("Deleting")), qPrintable(seen[0]));
    QVERIFY2(seen[1].isEmpty(), qPrintable(seen[1]));
    QVERIFY(!frame->Capture()->thread.capturing.load());
    QCOMPARE(frame->Document().store.SampleCount(), 0);
    QCOMPARE(frame->StatusText(), QString::fromLatin1(kConnected));
    QVERIFY(peak->text().isEmpty());
    QVERIFY(Finished(dir->filePath(QStringLiteral("PDCapture.plc"))));  // the cleared capture's file stays
  }

  // Closing the window during a capture asks first; No leaves it recording, Yes finishes the record file,
  // which then opens with what was recorded.
  void closeDuringCaptureAsks() {
    MakeFrame();
    Tick();
    QVERIFY(frame->Run());
    QVERIFY(TickUntil([this] { return frame->Document().store.PacketCount() > 0; }));
    QStringList asked;
    bool stop = false;
    frame->askCloseDuringCapture = [&](const QString& question) {
      asked << question;
      return stop;
    };
    QVERIFY(!frame->close());
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains(QStringLiteral("PDCapture.plc")), qPrintable(asked[0]));
    QVERIFY(frame->CaptureActive());
    stop = true;
    QVERIFY(frame->close());
    QCOMPARE(asked.size(), 2);
    QVERIFY(!frame->Capture()->thread.capturing.load());
    const QString path = dir->filePath(QStringLiteral("PDCapture.plc"));
    QVERIFY(Finished(path));
    CPLDoc reread;
    QVERIFY(reread.OpenDocument(path.toStdString()));
    QVERIFY(reread.store.PacketCount() > 0);
    QVERIFY(!reread.openNotice.Any());
  }

  // Unplugging stops the capture within two ticks with the file finished.
  void unplugStopsWithinTwoTicks() {
    MakeFrame();
    Tick();
    QVERIFY(frame->Run());
    QVERIFY(TickUntil([this] { return frame->Document().store.SampleCount() > 0; }));
    link->SetPlugged(false);
    Tick();
    Tick();
    QVERIFY(!frame->Capture()->thread.capturing.load());
    QVERIFY(!frame->CaptureActive());
    QVERIFY(Finished(dir->filePath(QStringLiteral("PDCapture.plc"))));
    Tick();                                   // the stop's final decode took the last tick
    QCOMPARE(frame->StatusText(), Counts());  // the capture is what there is to say now
    QVERIFY(!frame->Action(kRun)->isEnabled());
    QVERIFY(frame->CtrlView()->Label(qv::kIdcVbusVoltage)->text().isEmpty());

    link->SetPlugged(true);
    Tick();
    QVERIFY(frame->IsConnected());
    QVERIFY(frame->Action(kRun)->isEnabled());
  }

  void fullLists_data() {
    QTest::addColumn<int>("maxPackets");
    QTest::addColumn<int>("maxSamples");
    QTest::addColumn<bool>("fullStop");
    QTest::addColumn<bool>("multiFile");
    QTest::addColumn<QString>("message");  // the message of a full stop, empty for none
    QTest::newRow("samples, stop") << 99999 << 30 << true << true << "VBUS Sample count full.";
    QTest::newRow("packets, stop") << 3 << 9999999 << true << true << "PD messege count full.";
    QTest::newRow("samples, rotate") << 99999 << 30 << false << true << "";
    QTest::newRow("packets, rotate") << 3 << 9999999 << false << true << "";
    QTest::newRow("one file only") << 3 << 9999999 << false << false << "";
  }

  void fullLists() {
    QFETCH(int, maxPackets);
    QFETCH(int, maxSamples);
    QFETCH(bool, fullStop);
    QFETCH(bool, multiFile);
    QFETCH(QString, message);
    settings.recordMaxPDPacketCount = maxPackets;
    settings.recordMaxVbusInfoCount = maxSamples;
    settings.recordCaptureFullStop = fullStop;
    settings.recordMultiCaptureFile = multiFile;
    MakeFrame();
    Tick();
    QVERIFY(frame->Run());
    const QString first =
        dir->filePath(multiFile ? QStringLiteral("PDCapture_0001.plc") : QStringLiteral("PDCapture.plc"));
    if (fullStop) {
      QVERIFY(TickUntil([this] { return !messages.isEmpty(); }));
      QCOMPARE(messages, QStringList{message});
      QVERIFY(WaitStopped());
      QVERIFY(Finished(first));
      return;
    }
    if (!multiFile) {
      // Without more files to go on in, the full list ends the capture quietly.
      QVERIFY(TickUntil([this] { return !frame->Capture()->thread.capturing.load(); }));
      QVERIFY(Finished(first));
      QVERIFY(messages.isEmpty());
      return;
    }
    // The full list asks for the next file once; the window follows it with a new document.
    QVERIFY(TickUntil([this] { return frame->Capture()->writer.fileIndex.load() == 2; }));
    Tick();
    QVERIFY(frame->CaptureActive());
    QVERIFY(Finished(first));
    QCOMPARE(QString::fromStdString(frame->Document().RecordFilePath()),
             dir->filePath(QStringLiteral("PDCapture_0002.plc")));
    QCOMPARE(frame->DocumentTitle(), QStringLiteral("PDCapture_0002.plc"));
    QVERIFY(messages.isEmpty());
  }

  // The memory limit reached during a capture is told once; the capture and its record file go on.
  void memoryLimitDuringCaptureIsTold() {
    MakeFrame();
    Tick();
    QVERIFY(frame->Run());
    QVERIFY(TickUntil([this] { return frame->Document().store.PacketCount() > 0; }));
    qv::CaptureConfig config = frame->Capture()->Config();  // as Run made it from the settings
    config.limits.memoryBudget = frame->Document().store.MemoryUsed() + 1;  // the setting's floor is 64 MB
    frame->Capture()->SetConfig(config);
    QVERIFY(TickUntil([this] { return !messages.isEmpty(); }));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("Decoding stopped at the memory limit")),
             qPrintable(messages[0]));
    QVERIFY(messages[0].endsWith(QStringLiteral("Recording goes on into the record file.")));
    const int shown = frame->Document().store.PacketCount();
    const auto size = QFileInfo(dir->filePath(QStringLiteral("PDCapture.plc"))).size();
    Tick();
    Tick();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(frame->Document().store.PacketCount(), shown);
    QVERIFY(frame->CaptureActive());
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("PDCapture.plc"))).size() > size);
  }

  // A folder that cannot hold files (a path under a regular file: root ignores mode bits) shows the record
  // file error and the settings dialog, and no capture starts.
  void unusableFolderShowsTheError() {
    QFile plain(dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    settings.recordFileFolder = dir->filePath(QStringLiteral("plain/records")).toStdString();
    MakeFrame();
    execFileDialog = [this](CCaptureFilenameDlg&) {
      ++fileDialogShown;
      return false;
    };
    Tick();
    QVERIFY(!frame->Run());
    QCOMPARE(messages, QStringList{QString::fromLatin1(qv::kRecordFileErrorText)});
    QCOMPARE(fileDialogShown, 1);
    QVERIFY(!frame->Capture()->thread.capturing.load());
    Tick();
    QCOMPARE(frame->StatusText(), QString::fromLatin1(kConnected));
    QVERIFY(frame->Action(kRun)->isEnabled());
  }

  // A write failure ends the capture and reaches the user by a message box and the status line.
  void writeFailureReachesTheUser() {
    MakeFrame(std::make_unique<CFailingIo>(64 * 400));
    Tick();
    QVERIFY(frame->Run());
    QVERIFY(TickUntil([this] { return !messages.isEmpty(); }));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("No space left on device")), qPrintable(messages[0]));
    QCOMPARE(frame->StatusText(), messages[0]);
    QVERIFY(!frame->CaptureActive());
    Tick();
    QCOMPARE(frame->StatusText(), messages[0]);  // it stays until the next Run
    QVERIFY(frame->Run());
    Tick();
    QVERIFY(frame->StatusText().startsWith(QStringLiteral("Capturing... ")));
  }

  // Closing the window during a capture finishes the record file before the capture thread ends.
  void closeDuringCaptureFinishesTheFile() {
    MakeFrame();
    Tick();
    QVERIFY(frame->Run());
    QVERIFY(TickUntil([this] { return frame->Document().store.SampleCount() > 0; }));
    frame.reset();
    QVERIFY(Finished(dir->filePath(QStringLiteral("PDCapture.plc"))));
  }

  // Record Settings OK sends the interval to the probe and applies the limits to the store at once; the CC
  // termination entries send their command and carry the check mark of the line's state.
  void commandsReachTheProbe() {
    MakeFrame();
    Tick();
    execRecordSettings = [](CConfigDlg& dlg) {
      dlg.IntervalList()->setCurrentIndex(0);  // 1ms
      dlg.MaxPDPacketCountEdit()->setText(QStringLiteral("250"));
      dlg.accept();
      return dlg.result() == QDialog::Accepted;
    };
    const size_t before = link->CommandLog().size();
    frame->Action(kRecordSettings)->trigger();
    QCOMPARE(settings.recordVbusSamplingIntervalMS, 1);
    QCOMPARE(frame->Document().store.Limits().maxPackets, 250);
    const std::vector<uint32_t> log = link->CommandLog();
    QCOMPARE(log.size(), before + 1);
    QCOMPARE(log.back(), uint32_t{6});

    QVERIFY(frame->Action(kCc1None)->isChecked());  // both lines start at None
    frame->Action(kCc2None + 4)->trigger();         // CC2 Rd
    QCOMPARE(link->CommandLog().back(), uint32_t{1});
    QVERIFY(frame->Action(kCc2None + 4)->isChecked());
    QVERIFY(!frame->Action(kCc2None)->isChecked());
    QVERIFY(frame->Action(kCc1None)->isChecked());
  }

  // `quorvane --simulate [SCENARIO]` captures from the simulated probe; a word that names no scenario is
  // a usage error, a record file after the option still opens.
  void simulateOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("default scenario") << QStringList{QStringLiteral("--simulate")} << true;
    QTest::newRow("named scenario") << QStringList{QStringLiteral("--simulate"), QStringLiteral("stress")}
                                    << true;
    QTest::newRow("unknown scenario")
        << QStringList{QStringLiteral("--simulate"), QStringLiteral("bogus")} << false;
    QTest::newRow("then a file") << QStringList{QStringLiteral("--simulate"), QStringLiteral("capture.plc")}
                                 << true;
  }

  void simulateOption() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    for (QString& arg : arguments) {
      if (!arg.endsWith(QStringLiteral(".plc"))) continue;
      arg = dir->filePath(arg);
      qv::sim::CSimSession session(qv::sim::MakeScenario("negotiate", 3), qv::sim::GeneratorConfig{});
      qv::sim::RecordResult result;
      std::string why;
      QVERIFY(qv::sim::WriteScenarioRecord(arg.toStdString(), session, {}, result, why));
    }
    CPLApp app(dir->filePath(QStringLiteral("s.ini")));
    QString error;
    QCOMPARE(app.InitInstance(arguments, &error), accepted);
    if (!accepted) {
      QVERIFY(error.contains(QStringLiteral("bogus")));
      return;
    }
    CMainFrame* window = app.MainFrame();
    window->showMessage = [](const QString&) {};
    QVERIFY(window->Capture() != nullptr);
    window->OnTimer();
    QVERIFY(window->IsConnected());
    QVERIFY(window->Action(kRun)->isEnabled());
    if (arguments.size() == 2 && arguments[1].endsWith(QStringLiteral(".plc")))
      QVERIFY(window->Document().store.PacketCount() > 0);
  }

 private:
  void MakeFrame(std::unique_ptr<qv::RecordFileIo> io = nullptr) {
    frame = std::make_unique<CMainFrame>(settings, recent);
    frame->showMessage = [this](const QString& text) { messages << text; };
    frame->execRecordFileSettings = [this](CCaptureFilenameDlg& dlg) {
      return execFileDialog ? execFileDialog(dlg) : false;
    };
    frame->execRecordSettings = [this](CConfigDlg& dlg) {
      return execRecordSettings ? execRecordSettings(dlg) : false;
    };
    qv::SimProbeOptions options;
    options.timeScale = kTimeScale;
    auto sim = std::make_unique<CSimProbeLink>(options);
    link = sim.get();
    frame->AttachProbe(std::move(sim), std::move(io));
    frame->Capture()->thread.idleWaitMs = 20;
    frame->Capture()->connection.readTimeoutMs = 20;
    execFileDialog = nullptr;
    execRecordSettings = nullptr;
  }

  // One timer step after a fifth of a second (more than a second of device time).
  // The idle status line of a document: its message and sample counts.
  QString Counts() const {
    const CCaptureStore& store = frame->Document().store;
    return QStringLiteral("%1 PD messages, %2 VBUS samples")
        .arg(store.PacketCount())
        .arg(store.SampleCount());
  }

  void Tick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    frame->OnTimer();
  }

  template <typename Pred>
  bool TickUntil(Pred pred, int ticks = 40) {
    for (int i = 0; i < ticks; ++i) {
      Tick();
      if (pred()) return true;
    }
    return false;
  }

  // The capture thread has handled the stop (the record file is finished).
  bool WaitStopped() {
    for (int i = 0; i < 500 && frame->Capture()->thread.capturing.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !frame->Capture()->thread.capturing.load();
  }

  std::unique_ptr<QTemporaryDir> dir;
  qv::AppSettings settings;
  CRecentFileList recent;
  std::unique_ptr<CMainFrame> frame;
  CSimProbeLink* link = nullptr;
  QStringList messages;
  int fileDialogShown = 0;
  std::function<bool(CCaptureFilenameDlg&)> execFileDialog;
  std::function<bool(CConfigDlg&)> execRecordSettings;
};

QTEST_MAIN(CLiveCaptureTest)
#include "live_capture_test.moc"
