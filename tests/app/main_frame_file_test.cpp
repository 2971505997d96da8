// The main window's file side on real widgets: opening record files (in place and on the worker), the
// recently-used list, markers and origin through Save As and back, the save prompt, unreadable files.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/graph_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"

namespace {

// A short attach-and-negotiate capture made by the synthesizer.
bool WriteNegotiateCapture(const QString& path) {
  qv::sim::RecordLimits limits;
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path.toStdString(), "negotiate", 7, limits, result, error) &&
         result.messages > 0;
}

// The idle status line with a file open and no probe.
QString Counts(CMainFrame& frame) {
  const CCaptureStore& store = frame.Document().store;
  return QStringLiteral("%1 PD messages, %2 VBUS samples").arg(store.PacketCount()).arg(store.SampleCount());
}

// Rows in store order, one per message.
void VerifyListMatchesStore(CMainFrame& frame) {
  const CCaptureStore& store = frame.Document().store;
  QVERIFY(store.PacketCount() > 0);
  QCOMPARE(frame.LogView()->RowCount(), static_cast<int>(store.PacketCount()));
  for (int r = 0; r < frame.LogView()->RowCount(); ++r)
    QCOMPARE(frame.LogView()->PacketAtRow(r), store.PacketAt(r));
}

}  // namespace

class CMainFrameFileTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    capture = dir->filePath(QStringLiteral("negotiate.plc"));
    QVERIFY(WriteNegotiateCapture(capture));
    settings = qv::AppSettings{};
    settings.columns = qv::GetDefaultColumnTable();
    recent = CRecentFileList{};
    messages.clear();
  }

  void opensCaptureIntoListInStoreOrder() {
    CMainFrame frame(settings, recent);
    Hook(frame);
    QVERIFY(!frame.Action(qv::cmd::kFileSave)->isEnabled());
    QVERIFY(frame.OpenDocumentFile(capture));
    VerifyListMatchesStore(frame);
    QCOMPARE(frame.ShownTitle(), QStringLiteral("negotiate.plc - Quorvane App"));
    // The first message is selected, so the detail panes show it at once.
    QCOMPARE(frame.LogView()->SelectedPacket(), frame.Document().store.PacketAt(0));
    QVERIFY(frame.TreeView()->topLevelItemCount() > 0);
    QCOMPARE(recent.Files(), QStringList{QFileInfo(capture).absoluteFilePath()});
    QVERIFY(frame.Action(qv::cmd::kFileSave)->isEnabled());
    QVERIFY(frame.Action(qv::cmd::kFileSaveAs)->isEnabled());
    // The list's progress is over: the status line says what the file holds (no probe: nothing on that).
    QCOMPARE(frame.StatusText(), Counts(frame));
    QVERIFY(messages.isEmpty());
  }

  void opensEachSharedCapture_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("messages");
    const QDir shared(QStringLiteral(QV_SHARED_DIR "/captures"));
    // Each sigrok session beside its record file opens to the same messages.
    const QStringList files =
        shared.entryList({QStringLiteral("*.plc"), QStringLiteral("*.sr")}, QDir::Files, QDir::Name);
    // A clone without the shared captures has nothing to fetch; an empty table would abort the program.
    if (files.isEmpty()) QSKIP("the shared captures are not beside this checkout");
    for (const QString& name : files) {
      // The expected decode holds one line per message in store order.
      QFile expected(shared.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".expected.jsonl")));
      if (!expected.open(QIODevice::ReadOnly)) continue;
      const int lines = static_cast<int>(expected.readAll().trimmed().split('\n').size());
      QTest::newRow(name.toUtf8().constData()) << shared.filePath(name) << lines;
    }
  }

  void opensEachSharedCapture() {
    QFETCH(QString, path);
    QFETCH(int, messages);
    CMainFrame frame(settings, recent);
    Hook(frame);
    QVERIFY(frame.OpenDocumentFile(path));
    QCOMPARE(frame.LogView()->RowCount(), messages);
    VerifyListMatchesStore(frame);
  }

  void opensLargeFileOnWorker() {
    CMainFrame frame(settings, recent);
    Hook(frame);
    frame.backgroundOpenBytes = 0;
    QStringList statuses;
    connect(&frame, &CMainFrame::statusChanged, this, [&statuses](const QString& s) { statuses << s; });
    QSignalSpy opened(&frame, &CMainFrame::documentOpened);

    QVERIFY(frame.OpenDocumentFile(capture));
    QVERIFY(frame.IsLoading());
    for (int id : {qv::cmd::kFileNew, qv::cmd::kFileOpen, qv::cmd::kFileSave, qv::cmd::kFindNext})
      QVERIFY2(!frame.Action(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(frame.LogView()->parentWidget() != frame.MainSplitter());  // nothing paints the list meanwhile
    QVERIFY(!frame.OpenDocumentFile(capture));                         // one open at a time
    frame.OnTimer();                                                   // leaves the status line to the decode

    QVERIFY(opened.wait(20000));
    QCOMPARE(opened.first().first().toBool(), true);
    QVERIFY(!frame.IsLoading());
    QCOMPARE(frame.LogView()->parentWidget(), frame.MainSplitter());
    QCOMPARE(frame.MainSplitter()->indexOf(frame.LogView()), 1);
    VerifyListMatchesStore(frame);
    QVERIFY(frame.Action(qv::cmd::kFileSave)->isEnabled());
    QVERIFY(statuses.contains(QStringLiteral("Decoding... 0%")));
    QVERIFY(statuses.indexOf(QStringLiteral("Decode completed.")) >
            statuses.indexOf(QStringLiteral("Decoding... 0%")));
    QVERIFY(statuses.indexOf(QStringLiteral("Building PD Messages... 100%")) >
            statuses.indexOf(QStringLiteral("Decode completed.")));
    // The timer left the status line to the decode; it is the window's own again once the list is built.
    const QString idle = Counts(frame);
    const int built = statuses.indexOf(QStringLiteral("Building PD Messages... 100%"));
    for (int i = statuses.indexOf(QStringLiteral("Decoding... 0%")); i < built; ++i)
      QVERIFY(statuses[i] != idle);
    QCOMPARE(statuses.last(), idle);
  }

  // The file a window starts with decodes while the window is built when it is large enough for the worker:
  // the window comes up loading it, with the list's stand-in, and ends as an open from the menu does; a
  // refused file is reported with the message the menu's open gives.
  void firstFileDecodesWhileTheWindowIsBuilt_data() {
    QTest::addColumn<bool>("record");
    QTest::newRow("record file") << true;
    QTest::newRow("refused file") << false;
  }

  void firstFileDecodesWhileTheWindowIsBuilt() {
    QFETCH(bool, record);
    const QString path = dir->filePath(QStringLiteral("first.plc"));
    const qint64 size = CMainFrame::kBackgroundOpenBytes + 64;
    if (record) {
      qv::sim::RecordLimits limits;
      limits.maxBytes = static_cast<uint64_t>(size);
      qv::sim::RecordResult result;
      std::string error;
      QVERIFY(qv::sim::WriteScenarioRecord(path.toStdString(), "negotiate", 7, limits, result, error));
    } else {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(QByteArray(size, 'x'));
    }
    QVERIFY(QFileInfo(path).size() >= size - 64);

    CMainFrame frame(settings, recent, nullptr, nullptr, path);
    Hook(frame);
    QSignalSpy opened(&frame, &CMainFrame::documentOpened);
    QVERIFY(frame.FirstFileTaken());
    QVERIFY(frame.IsLoading());
    QVERIFY(frame.LogView()->parentWidget() != frame.MainSplitter());
    QVERIFY(!frame.Action(qv::cmd::kFileOpen)->isEnabled());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("Untitled - Quorvane App"));
    frame.show();
    QVERIFY(opened.wait(20000));
    QCOMPARE(opened.first().first().toBool(), record);
    QVERIFY(!frame.IsLoading());
    QCOMPARE(frame.LogView()->parentWidget(), frame.MainSplitter());
    QVERIFY(frame.Action(qv::cmd::kFileOpen)->isEnabled());
    if (record) {
      VerifyListMatchesStore(frame);
      QVERIFY(messages.isEmpty());
      QCOMPARE(frame.ShownTitle(), QStringLiteral("first.plc - Quorvane App"));
      QCOMPARE(recent.Files(), QStringList{QFileInfo(path).absoluteFilePath()});
      QTRY_COMPARE(frame.StatusText(), Counts(frame));
      return;
    }
    QCOMPARE(frame.Document().store.PacketCount(), 0);
    QCOMPARE(frame.ShownTitle(), QStringLiteral("Untitled - Quorvane App"));
    QVERIFY(recent.Files().isEmpty());
    QCOMPARE(messages.size(), 1);
    const QString shown = messages[0];
    messages.clear();
    QVERIFY(!frame.OpenDocumentFile(path));
    QCOMPARE(messages, QStringList{shown});
  }

  void markersAndOriginSurviveSaveAs() {
    CMainFrame frame(settings, recent);
    Hook(frame);
    QVERIFY(frame.OpenDocumentFile(capture));
    CPLDoc& doc = frame.Document();
    CPLLogView* list = frame.LogView();
    QVERIFY(!doc.Modified());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("negotiate.plc - Quorvane App"));
    list->SetContextRow(3);
    list->SetMarker();
    QVERIFY(doc.Modified() && doc.MarkersChanged());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("negotiate.plc* - Quorvane App"));
    list->SetContextRow(5);
    list->SetMarkerA();
    list->SetContextRow(7);
    list->SetMarkerB();
    list->SetContextRow(2);
    list->SetOriginCurrent();
    const uint64_t origin = doc.store.PacketAt(2)->time;
    QCOMPARE(doc.store.TimeOrigin(), origin);

    const QString target = dir->filePath(QStringLiteral("saved.plc"));
    QVERIFY(frame.SaveDocumentAs(target));
    QVERIFY(!doc.Modified());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("saved.plc - Quorvane App"));
    QCOMPARE(recent.Files().first(), QFileInfo(target).absoluteFilePath());
    QVERIFY(QFileInfo(target).size() > QFileInfo(capture).size());  // the copy carries a trailer

    QVERIFY(frame.NewDocument());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("Untitled - Quorvane App"));
    QCOMPARE(list->RowCount(), 0);
    QVERIFY(frame.OpenDocumentFile(target));
    const CCaptureStore& store = doc.store;
    QVERIFY(store.PacketAt(3)->marked);
    QVERIFY(!store.PacketAt(4)->marked);
    QCOMPARE(store.MarkerA(), store.PacketAt(5));
    QCOMPARE(store.MarkerB(), store.PacketAt(7));
    QCOMPARE(store.TimeOrigin(), origin);
    QVERIFY(!doc.Modified());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("saved.plc - Quorvane App"));
    VerifyListMatchesStore(frame);
    QVERIFY(messages.isEmpty());

    // The graph's origin command modifies the document as the list's does, and the title shows it.
    emit frame.GraphView()->originRequested(false, 0);
    QCOMPARE(store.TimeOrigin(), uint64_t{0});
    QVERIFY(doc.Modified());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("saved.plc* - Quorvane App"));
    QVERIFY(frame.SaveDocument());
    QCOMPARE(frame.ShownTitle(), QStringLiteral("saved.plc - Quorvane App"));
  }

  void savePromptGuardsModifiedDocument_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("no") << int(QMessageBox::No) << true << false;
    QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
  }

  void savePromptGuardsModifiedDocument() {
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QFETCH(bool, saved);
    const QString other = dir->filePath(QStringLiteral("other.plc"));
    QVERIFY(QFile::copy(capture, other));
    const qint64 before = QFileInfo(capture).size();

    CMainFrame frame(settings, recent);
    Hook(frame);
    QStringList asked;
    frame.askSave = [&](const QString& q) {
      asked << q;
      return static_cast<QMessageBox::StandardButton>(answer);
    };
    QVERIFY(frame.OpenDocumentFile(capture));
    frame.LogView()->SetContextRow(1);
    frame.LogView()->SetMarker();

    QCOMPARE(frame.OpenDocumentFile(other), opens);
    QCOMPARE(asked,
             QStringList{QStringLiteral("Save changes to %1?").arg(QDir::toNativeSeparators(capture))});
    QCOMPARE(QString::fromStdString(frame.Document().documentPath), opens ? other : capture);
    QCOMPARE(frame.Document().Modified(), !opens);
    QCOMPARE(QFileInfo(capture).size() > before, saved);
    if (saved) {
      QVERIFY(frame.OpenDocumentFile(capture));
      QVERIFY(frame.Document().store.PacketAt(1)->marked);
    }
  }

  void droppedFileOpens() {
    CMainFrame frame(settings, recent);
    Hook(frame);
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("https://example.invalid/x.plc")), QUrl::fromLocalFile(capture)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    QTRY_COMPARE(QString::fromStdString(frame.Document().documentPath),
                 QFileInfo(capture).absoluteFilePath());
    VerifyListMatchesStore(frame);
  }

  void unreadableFileIsReported() {
    const QString missing = dir->filePath(QStringLiteral("gone.plc"));
    recent.Add(missing);
    recent.Add(capture);
    CMainFrame frame(settings, recent);
    Hook(frame);
    QVERIFY(frame.OpenDocumentFile(capture));
    QVERIFY(!frame.OpenDocumentFile(missing));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(
        messages[0].startsWith(
            QStringLiteral("Cannot open the record file \"%1\".").arg(QDir::toNativeSeparators(missing))),
        qPrintable(messages[0]));
    // The refusal leaves the open capture as it was; the file that is gone leaves the list.
    QCOMPARE(frame.ShownTitle(), QStringLiteral("negotiate.plc - Quorvane App"));
    VerifyListMatchesStore(frame);
    QCOMPARE(recent.Files(), QStringList{QFileInfo(capture).absoluteFilePath()});
  }

  // What the window says for a file that is no record file, holds no capture or was cut short: the file's
  // name and the reason. A refused file leaves the open capture as it was; a cut one shows what it holds.
  void refusalsNameTheFileAndTheReason_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");
    const QString notRecord =
        QStringLiteral("Not a record file: it does not begin with a record-file header block");
    for (const bool background : {false, true}) {
      const char* where = background ? " (worker)" : "";
      const auto row = [&](const char* name) -> QTestData& {
        return QTest::addRow("%s%s", name, where) << background;
      };
      row("text") << "text" << false << notRecord;
      row("random") << "random" << false << notRecord;
      row("empty") << "empty" << false << "The file is empty; it holds no capture";
      row("header only") << "header" << false
                         << "The file holds no capture: no probe frame follows its header block";
      row("fifo") << "fifo" << false << "Is a pipe or FIFO, not a file";
      row("cut short") << "cut" << true << "The file was cut short: it ends 23 bytes into a frame";
    }
  }

  void refusalsNameTheFileAndTheReason() {
    QFETCH(bool, background);
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    const QString path = dir->filePath(kind + QStringLiteral(".plc"));
    QFile source(capture);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    QByteArray bytes;
    if (kind == QStringLiteral("text")) {
      while (bytes.size() < 3000) bytes += "VBUS 20.1 V, 2.95 A; Request accepted, PS_RDY after 180 ms.\n";
    } else if (kind == QStringLiteral("random")) {
      bytes.resize(100'000);
      quint32 x = 12345;
      for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
      bytes[0] = 'x';
    } else if (kind == QStringLiteral("header")) {
      bytes = whole.left(64);
    } else if (kind == QStringLiteral("cut")) {
      bytes = whole.left(whole.size() - 64 + 23);
    }
    if (kind == QStringLiteral("fifo")) {
      QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);  // no writer: must not block
    } else {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(bytes);
    }

    // A capture is open first; a refused file must leave it as it was, in place or on the worker.
    CMainFrame frame(settings, recent);
    Hook(frame);
    QVERIFY(frame.OpenDocumentFile(capture));
    if (background) frame.backgroundOpenBytes = 0;
    QSignalSpy opened(&frame, &CMainFrame::documentOpened);
    QCOMPARE(frame.OpenDocumentFile(path), opens);
    if (opens && background) QVERIFY(opened.wait(20000));
    QCOMPARE(messages.size(), 1);
    const QString name = QDir::toNativeSeparators(path);
    const QString expected =
        opens ? QStringLiteral("\"%1\": %2").arg(name, reason)
              : QStringLiteral("Cannot open the record file \"%1\".\n%2").arg(name, reason);
    QVERIFY2(messages[0].startsWith(expected), qPrintable(messages[0]));
    if (opens) {
      VerifyListMatchesStore(frame);
      QCOMPARE(frame.ShownTitle(), QStringLiteral("cut.plc - Quorvane App"));
    } else {
      QVERIFY(!frame.IsLoading());
      VerifyListMatchesStore(frame);
      QCOMPARE(frame.ShownTitle(), QStringLiteral("negotiate.plc - Quorvane App"));
      QCOMPARE(recent.Files(), QStringList{QFileInfo(capture).absoluteFilePath()});
    }
  }

 private:
  void Hook(CMainFrame& frame) {
    frame.showMessage = [this](const QString& text) { messages << text; };
    frame.askSave = [](const QString&) { return QMessageBox::Cancel; };
  }

  std::unique_ptr<QTemporaryDir> dir;
  QString capture;
  qv::AppSettings settings;
  CRecentFileList recent;
  QStringList messages;
};

QTEST_MAIN(CMainFrameFileTest)
#include "main_frame_file_test.moc"
