// Other programs driving the window over a session bus of the test's own (dbus-run-session): the external
// record name and folder with their refusals, Run and Stop from a script producing a finished record file
// that decodes, Run without a name doing nothing, the VBUS attach/detach signal with calibrated voltages,
// and a second window waiting for the well-known name. The window runs on the simulated probe.
#include "app/shell/remote_dbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "core/capture/pl_doc.h"
#include "core/device/capture_control.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/pd_columns.h"
#include "core/remote/remote_target.h"
#include "core/session/session_remote.h"
#include "core/settings/app_settings.h"

namespace {

QString Q(const char* s) { return QString::fromLatin1(s); }

struct Answer {
  bool delivered = false;  // false: a bus error
  bool accepted = false;
  QString reason;
};

// Collects the window's signals as a script would see them.
class CSignalLog : public QObject {
  Q_OBJECT

 public:
  QList<QVariantMap> seen;

 public slots:
  void OnConnState(const QVariantMap& values) { seen << values; }
};

}  // namespace

class CRemoteDBusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus (run under dbus-run-session)");
  }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    settings = qv::AppSettings{};
    settings.columns = qv::GetDefaultColumnTable();
    settings.recordFileFolder = dir->filePath(QStringLiteral("default")).toStdString();
    QDir().mkpath(dir->filePath(QStringLiteral("default")));
    settings.recordDoNotAskAgain = false;  // an external name must not ask for a name either
    settings.recordVbusSamplingIntervalMS = 10;
    fileDialogShown = 0;
    messages.clear();
  }

  void cleanup() {
    windows.clear();
    dir.reset();
  }

  // A script: folder, name, run, wait, stop; the record file is finished when stop answers and decodes.
  void scriptRecordsIntoTheNamedFile() {
    Window& w = MakeWindow();
    QVERIFY(w.service->OwnsWellKnownName());
    QVERIFY(TickUntil(w, [&] { return w.frame->IsConnected(); }));

    // Run without a name does nothing.
    Answer a = Call(qv::kRemoteRun);
    QVERIFY(a.delivered);
    QVERIFY(!a.accepted);
    QVERIFY2(a.reason.contains(QStringLiteral("No external record file name")), qPrintable(a.reason));
    QVERIFY(!w.frame->Capture()->thread.capturing.load());
    QCOMPARE(fileDialogShown, 0);

    // Refusals leave what was set before.
    const QString out = dir->filePath(QStringLiteral("bench"));
    QVERIFY(QDir().mkpath(out));
    struct Refusal {
      const char* method;
      QString value;
      const char* says;
    };
    const Refusal refusals[] = {
        {qv::kRemoteSetFolder, QStringLiteral("relative/dir"), "not an absolute path"},
        {qv::kRemoteSetFolder, dir->filePath(QStringLiteral("missing")), "does not exist"},
        {qv::kRemoteSetFolder, QString(), "empty"},
        {qv::kRemoteSetName, QStringLiteral("../escape"), "not a plain file name"},
        {qv::kRemoteSetName, out + QStringLiteral("/abs"), "not a plain file name"},
        {qv::kRemoteSetName, QStringLiteral(".."), "not a plain file name"},
    };
    for (const Refusal& r : refusals) {
      a = Call(r.method, r.value);
      QVERIFY(a.delivered);
      QVERIFY2(!a.accepted && a.reason.contains(Q(r.says)),
               qPrintable(r.value + QStringLiteral(": ") + a.reason));
    }
    QVERIFY(w.frame->ExternalRecordName().empty());
    QVERIFY(settings.externalRecordFolder.empty());

    a = Call(qv::kRemoteSetFolder, out);
    QVERIFY2(a.accepted && a.reason.isEmpty(), qPrintable(a.reason));
    a = Call(qv::kRemoteSetName, QStringLiteral("station 4.plc"));
    QVERIFY2(a.accepted, qPrintable(a.reason));
    a = Call(qv::kRemoteRun);
    QVERIFY2(a.accepted, qPrintable(a.reason));
    QCOMPARE(a.reason, out + QStringLiteral("/station 4.plc"));  // the script hears where it records
    QVERIFY(w.frame->Capture()->thread.capturing.load());
    QCOMPARE(fileDialogShown, 0);
    a = Call(qv::kRemoteRun);
    QVERIFY(!a.accepted);
    QVERIFY2(a.reason.contains(QStringLiteral("already recording")), qPrintable(a.reason));

    QVERIFY(TickUntil(w, [&] { return w.frame->Document().store.PacketCount() >= 20; }));
    a = Call(qv::kRemoteStop);
    QVERIFY2(a.accepted, qPrintable(a.reason));
    QVERIFY(!w.frame->Capture()->thread.capturing.load());  // the file is finished when Stop answers

    const QString path = out + QStringLiteral("/station 4.plc");
    QVERIFY(QFile::exists(path));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
    QVERIFY(QDir(dir->filePath(QStringLiteral("default"))).isEmpty());
    CPLDoc decoded;
    QVERIFY(decoded.OpenDocument(path.toStdString()));
    QVERIFY(decoded.store.PacketCount() >= 20);
    QVERIFY(decoded.store.SampleCount() > 0);

    // Stop cleared the name and the folder: the next Run from a script does nothing.
    QVERIFY(w.frame->ExternalRecordName().empty());
    QVERIFY(settings.externalRecordFolder.empty());
    QVERIFY(TickUntil(w, [&] { return !w.frame->CaptureActive(); }));
    a = Call(qv::kRemoteRun);
    QVERIFY(!a.accepted);
    QVERIFY(!w.frame->Capture()->thread.capturing.load());
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);

    // A document with unsaved changes is not dropped behind the user's back.
    QVERIFY(Call(qv::kRemoteSetName, QStringLiteral("again")).accepted);
    w.frame->Document().NoteMarkersChanged();
    a = Call(qv::kRemoteRun);
    QVERIFY(!a.accepted);
    QVERIFY2(a.reason.contains(QStringLiteral("unsaved")), qPrintable(a.reason));
    QVERIFY(!w.frame->Capture()->thread.capturing.load());
    // Stop with nothing recording is accepted and only clears.
    QVERIFY(Call(qv::kRemoteStop).accepted);
    QVERIFY(w.frame->ExternalRecordName().empty());
  }

  // Files written for a script never replace one: a second Run under the same name, a symlink planted under
  // the name, and a Stop at once after Run (no header-only file left behind).
  void remoteRunsNeverReplaceAFile() {
    Window& w = MakeWindow();
    QVERIFY(TickUntil(w, [&] { return w.frame->IsConnected(); }));
    const QString out = dir->filePath(QStringLiteral("bench"));
    QVERIFY(QDir().mkpath(out));
    const QString outside = dir->filePath(QStringLiteral("outside.txt"));
    QFile victim(outside);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    QVERIFY(QFile::link(outside, out + QStringLiteral("/planted.plc")));

    auto record = [&](const QString& name, int packets) {
      Answer a = Call(qv::kRemoteSetFolder, out);
      if (!a.accepted) return QStringLiteral("folder: ") + a.reason;
      a = Call(qv::kRemoteSetName, name);
      if (!a.accepted) return QStringLiteral("name: ") + a.reason;
      a = Call(qv::kRemoteRun);
      if (!a.accepted) return QStringLiteral("run: ") + a.reason;
      const QString path = a.reason;
      if (packets > 0 && !TickUntil(w, [&] { return w.frame->Document().store.PacketCount() >= packets; }))
        return QStringLiteral("no packets");
      if (!Call(qv::kRemoteStop).accepted) return QStringLiteral("stop refused");
      if (!TickUntil(w, [&] { return !w.frame->CaptureActive(); })) return QStringLiteral("still capturing");
      return path;
    };
    QCOMPARE(record(QStringLiteral("run"), 20), out + QStringLiteral("/run.plc"));
    CPLDoc first;
    QVERIFY(first.OpenDocument((out + QStringLiteral("/run.plc")).toStdString()));
    const int64_t firstCount = first.store.PacketCount();
    QVERIFY(firstCount >= 20);
    QCOMPARE(record(QStringLiteral("run"), 5), out + QStringLiteral("/run-2.plc"));
    CPLDoc again;
    QVERIFY(again.OpenDocument((out + QStringLiteral("/run.plc")).toStdString()));
    QCOMPARE(again.store.PacketCount(), firstCount);  // the first recording is whole

    QCOMPARE(record(QStringLiteral("planted"), 5), out + QStringLiteral("/planted-2.plc"));
    QVERIFY(QFileInfo(out + QStringLiteral("/planted.plc")).isSymLink());
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("keep me"));
    victim.close();

    // Run and Stop at once: either frames reached the file, or no file is left (none holding only its
    // header).
    const QString racePath = record(QStringLiteral("race"), 0);
    QVERIFY2(racePath.endsWith(QStringLiteral("/race.plc")), qPrintable(racePath));
    if (QFileInfo::exists(racePath)) QVERIFY(QFileInfo(racePath).size() > 64);
  }

  // A folder that cannot take the record file: the script hears why at once, the window shows it after.
  void runIntoAVanishedFolderAnswersWithTheReason() {
    Window& w = MakeWindow();
    QVERIFY(TickUntil(w, [&] { return w.frame->IsConnected(); }));
    const QString out = dir->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(Call(qv::kRemoteSetFolder, out).accepted);
    QVERIFY(Call(qv::kRemoteSetName, QStringLiteral("x")).accepted);
    QVERIFY(QDir(out).removeRecursively());
    const Answer a = Call(qv::kRemoteRun);
    QVERIFY(!a.accepted);
    QVERIFY2(a.reason.contains(QStringLiteral("Creating a record file error")), qPrintable(a.reason));
    QVERIFY(!w.frame->Capture()->thread.capturing.load());
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(fileDialogShown, 1);
  }

  // Stop, then export: the export dialog runs in automatic mode over the whole capture and closes itself;
  // no export while recording or without a record file.
  void automaticExportWritesItsFile() {
    Window& w = MakeWindow();
    Answer a = Call(qv::kRemoteExport);
    QVERIFY(!a.accepted);
    QVERIFY2(a.reason.contains(QStringLiteral("no record file")), qPrintable(a.reason));
    QVERIFY(TickUntil(w, [&] { return w.frame->IsConnected(); }));
    const QString out = dir->filePath(QStringLiteral("bench"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(Call(qv::kRemoteSetFolder, out).accepted);
    QVERIFY(Call(qv::kRemoteSetName, QStringLiteral("cut")).accepted);
    QVERIFY(Call(qv::kRemoteRun).accepted);
    QVERIFY(TickUntil(w, [&] { return w.frame->Document().store.PacketCount() >= 20; }));
    a = Call(qv::kRemoteExport);
    QVERIFY(!a.accepted);
    QVERIFY2(a.reason.contains(QStringLiteral("capture is running")), qPrintable(a.reason));
    QVERIFY(Call(qv::kRemoteStop).accepted);
    a = Call(qv::kRemoteExport);  // at once: the window's last decode pass is not waited for
    QVERIFY2(a.accepted, qPrintable(a.reason));
    QVERIFY(w.frame->AutomaticExportDialog() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(w.frame->AutomaticExportDialog() == nullptr, 15000);

    // The whole capture, as the record file decodes: every message and every sample, one row each.
    CPLDoc decoded;
    QVERIFY(decoded.OpenDocument((out + QStringLiteral("/cut.plc")).toStdString()));
    QFile csv(out + QStringLiteral("/cut_export.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QVERIFY(lines.front().startsWith("\"Timestamp[us]\",\"VBUS Voltage[V]\""));
    const qsizetype rows = lines.size() - 2;  // the header and the empty piece after the last line end
    QCOMPARE(rows, decoded.store.PacketCount() + decoded.store.SampleCount());
  }

  // VBUS attach and detach reach a listener on the bus with the calibrated voltages of the moment.
  void attachAndDetachArriveAsSignals() {
    settings.calVbusVolRatio = 2000000;  // calibrated VBUS: twice what the probe sends
    settings.calCC1VolRatio = 0;         // calibrated CC1: nothing, whatever the line carries
    QDBusConnection client = Client();
    CSignalLog log;
    QVERIFY(client.connect(Q(qv::kRemoteBusName), Q(qv::kRemoteObjectPath), Q(qv::kRemoteInterface),
                           Q(qv::kRemoteConnStateChanged), &log, SLOT(OnConnState(QVariantMap))));
    Window& w = MakeWindow();
    // The simulated source attaches, then a power role swap drops VBUS and brings it back.
    QVERIFY(TickUntil(
        w, [&] { return log.seen.size() >= 3; }, 60));
    for (int i = 0; i < log.seen.size(); ++i) {
      const QVariantMap& v = log.seen[i];
      QCOMPARE(v.size(), 4);
      const bool attached = v.value(Q(qv::kConnStateAttached)).toBool();
      QCOMPARE(attached, i % 2 == 0);
      QCOMPARE(v.value(Q(qv::kConnStateVbusMv)).metaType().id(), QMetaType::Int);
      const int vbus = v.value(Q(qv::kConnStateVbusMv)).toInt();
      // Present from 1000 mV as sent, calibrated in single precision.
      if (attached) {
        QVERIFY2(vbus >= 1999, qPrintable(QString::number(vbus)));
      } else {
        QVERIFY2(vbus < 2000, qPrintable(QString::number(vbus)));
      }
      QCOMPARE(v.value(Q(qv::kConnStateCc1Mv)).toInt(), 0);  // about 1.7 V on the line
      // CC2 carries the cable's VCONN, uncalibrated.
      QVERIFY2(v.value(Q(qv::kConnStateCc2Mv)).toInt() > 1000,
               qPrintable(v.value(Q(qv::kConnStateCc2Mv)).toString()));
    }
  }

  // The first window owns the well-known name; a second has its own unique name and takes the well-known
  // one over when the first goes away.
  void secondWindowWaitsForTheName() {
    Window& first = MakeWindow();
    Window& second = MakeWindow();
    QVERIFY(first.service->OwnsWellKnownName());
    QVERIFY(!second.service->OwnsWellKnownName());
    QVERIFY(!second.service->UniqueName().isEmpty());
    QVERIFY(first.service->UniqueName() != second.service->UniqueName());

    // Each window answers at its unique name.
    QVERIFY(Call(qv::kRemoteSetName, QStringLiteral("only-second"), second.service->UniqueName()).accepted);
    QCOMPARE(second.frame->ExternalRecordName(), std::string("only-second"));
    QVERIFY(first.frame->ExternalRecordName().empty());

    windows.erase(windows.begin());
    QTRY_VERIFY(windows.front().service->OwnsWellKnownName());
    QCOMPARE(Call(qv::kRemoteStop).delivered, true);
    QVERIFY(windows.front().frame->ExternalRecordName().empty());
  }

 private:
  struct Window {
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CSessionRemote> remote;
    CRemoteDBusService* service = nullptr;  // child of the frame
  };

  Window& MakeWindow() {
    Window w;
    w.frame = std::make_unique<CMainFrame>(settings, recent);
    w.frame->showMessage = [this](const QString& text) { messages << text; };
    w.frame->execRecordFileSettings = [this](CCaptureFilenameDlg&) {
      ++fileDialogShown;
      return false;
    };
    qv::SimProbeOptions options;
    options.timeScale = 4.0;
    w.remote = std::make_unique<CSessionRemote>(w.frame->Session(), settings);
    w.service = new CRemoteDBusService(*w.remote, w.frame.get());
    QObject::connect(w.frame.get(), &CMainFrame::connStateChanged, w.service,
                     &CRemoteDBusService::AnnounceConnState);
    QString error;
    if (!w.service->Register(&error)) qFatal("register: %s", qPrintable(error));
    w.frame->AttachProbe(std::make_unique<CSimProbeLink>(options));
    w.frame->Capture()->thread.idleWaitMs = 20;
    w.frame->Capture()->connection.readTimeoutMs = 20;
    windows.push_back(std::move(w));
    return windows.back();
  }

  static QDBusConnection Client() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-client"));
  }

  // A call as a script makes it, from a connection of its own; the window answers on this thread.
  Answer Call(const char* method, const QString& arg = QString(), const QString& to = Q(qv::kRemoteBusName)) {
    QDBusMessage msg =
        QDBusMessage::createMethodCall(to, Q(qv::kRemoteObjectPath), Q(qv::kRemoteInterface), Q(method));
    if (std::strcmp(method, qv::kRemoteSetName) == 0 || std::strcmp(method, qv::kRemoteSetFolder) == 0)
      msg << arg;
    const QDBusMessage reply = Client().call(msg, QDBus::BlockWithGui, 10000);
    Answer a;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
      a.reason = reply.errorMessage();
      return a;
    }
    a.delivered = true;
    a.accepted = reply.arguments()[0].toBool();
    a.reason = reply.arguments()[1].toString();
    return a;
  }

  template <typename Pred>
  bool TickUntil(Window& w, Pred pred, int ticks = 40) {
    for (int i = 0; i < ticks; ++i) {
      QTest::qWait(200);
      w.frame->OnTimer();
      if (pred()) return true;
    }
    return false;
  }

  std::unique_ptr<QTemporaryDir> dir;
  qv::AppSettings settings;
  CRecentFileList recent;
  std::list<Window> windows;  // references stay valid as windows come and go
  QStringList messages;
  int fileDialogShown = 0;
};

QTEST_MAIN(CRemoteDBusTest)
#include "remote_dbus_test.moc"
