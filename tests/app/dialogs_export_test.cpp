// The export dialog on real widgets over a synthesized capture: the controls show the model and follow its
// rules, an export run from the dialog writes the same file as quorvane-cli with the same options, and an
// export aborted midway or closed while it runs leaves no file under the output name.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <mutex>
#include <thread>

#include "app/dialogs/export_dlg.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"
#include "sim_capture.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class DialogsExportTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    capture = dir->filePath(QStringLiteral("capture.plc"));
    QVERIFY(qv::test::WriteSimCapture(capture, "negotiate", 11));
    doc = std::make_unique<CPLDoc>();
    QVERIFY(doc->OpenDocument(capture.toStdString()));
    QVERIFY(doc->store.PacketCount() > 2);
    settings = qv::AppSettings{};
    settings.columns = qv::GetDefaultColumnTable();
    messages.clear();
  }

  void ControlsFollowTheRules() {
    CExportDlg dlg(settings);
    dlg.showMessage = [this](const QString& t, const QString&) { messages << t; };
    dlg.Prepare(doc.get());
    QVERIFY(dlg.InitDialog(false));
    dlg.show();
    const int last = static_cast<int>(doc->store.PacketCount()) - 1;

    // Opening: the whole capture, PD messages as CSV, every value box set but unused.
    QVERIFY(dlg.fromCaptureTop->isChecked() && dlg.toCaptureEnd->isChecked());
    QCOMPARE(dlg.fromPacketEdit->text(), QStringLiteral("0"));
    QCOMPARE(dlg.toPacketEdit->text(), QString::number(last));
    QVERIFY(!dlg.fromPacketEdit->isEnabled() && !dlg.toPacketEdit->isEnabled());
    QVERIFY(dlg.itemsPdMessages->isChecked() && dlg.typeCsv->isChecked());
    QCOMPARE(dlg.fileNameEdit->text(), dir->filePath(QStringLiteral("capture_export.csv")));
    for (QCheckBox* b : dlg.valueBoxes) QVERIFY(b->isChecked() && !b->isEnabled());
    QVERIFY(dlg.visibleColumnsOnly->isChecked() && dlg.visibleColumnsOnly->isEnabled());
    QVERIFY(dlg.exportButton->isEnabled() && dlg.exportButton->isDefault());
    QVERIFY(!dlg.abortButton->isEnabled());
    QVERIFY(!dlg.okButton->isVisible());
    QCOMPARE(dlg.fromMarkerList->count(), 0);

    // "Both": the value boxes take part.
    dlg.itemsBoth->click();
    for (QCheckBox* b : dlg.valueBoxes) QVERIFY(b->isEnabled());
    // "PLC": the name follows, every CSV choice goes grey; back to "CSV" and the name follows again.
    dlg.typePlc->click();
    QCOMPARE(dlg.fileNameEdit->text(), dir->filePath(QStringLiteral("capture_export.plc")));
    QVERIFY(!dlg.itemsPdMessages->isEnabled() && !dlg.itemsBoth->isEnabled());
    QVERIFY(!dlg.visibleColumnsOnly->isEnabled() && !dlg.valueBoxes[0]->isEnabled());
    dlg.typeCsv->click();
    QCOMPARE(dlg.fileNameEdit->text(), dir->filePath(QStringLiteral("capture_export.csv")));

    // A "To" number past the last message is corrected to it in the field.
    dlg.toPacketNumber->click();
    QVERIFY(dlg.toPacketEdit->isEnabled());
    dlg.toPacketEdit->setFocus();
    dlg.toPacketEdit->selectAll();
    QTest::keyClick(dlg.toPacketEdit, Qt::Key_Backspace);
    QCOMPARE(dlg.toPacketEdit->text(), QString());  // an empty field is left to the user
    QVERIFY(!dlg.exportButton->isEnabled());
    QTest::keyClicks(dlg.toPacketEdit, QStringLiteral("99999"));
    QCOMPARE(dlg.toPacketEdit->text(), QString::number(last));
    QCOMPARE(dlg.Model().toPacket, last);
    // A range that ends before it starts cannot be exported.
    dlg.fromPacketNumber->click();
    dlg.fromPacketEdit->selectAll();
    QTest::keyClicks(dlg.fromPacketEdit, QString::number(last));
    QVERIFY(dlg.exportButton->isEnabled());
    dlg.toPacketEdit->selectAll();
    QTest::keyClicks(dlg.toPacketEdit, QStringLiteral("1"));
    QVERIFY(!dlg.exportButton->isEnabled());
    // No markers in this capture: "Marker" resolves to nothing.
    dlg.toCaptureEnd->click();
    QVERIFY(dlg.exportButton->isEnabled());
    dlg.fromMarker->click();
    QVERIFY(dlg.fromMarkerList->isEnabled() && !dlg.exportButton->isEnabled());

    // "File": the chosen name is the output; cancelling the file dialog keeps it.
    dlg.fromCaptureTop->click();
    int askedType = -1;
    QString chosen = dir->filePath(QStringLiteral("mine.csv"));
    dlg.chooseFile = [&](int type, const QString&) {
      askedType = type;
      return chosen;
    };
    dlg.fileButton->click();
    QCOMPARE(askedType, int(qv::kExportCsv));
    QCOMPARE(dlg.fileNameEdit->text(), chosen);
    chosen.clear();
    dlg.fileButton->click();
    QCOMPARE(dlg.fileNameEdit->text(), dir->filePath(QStringLiteral("mine.csv")));

    // Escape while idle closes without writing anything.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("mine.csv"))));
    QVERIFY(messages.isEmpty());
  }

  void MarkerRange() {
    CCaptureStore& store = doc->store;
    const int64_t last = store.PacketCount() - 1;
    store.SetMarkerA(store.PacketAt(last - 1));
    store.SetMarkerB(store.PacketAt(1));
    CExportDlg dlg(settings);
    dlg.Prepare(doc.get());
    QVERIFY(dlg.InitDialog(false));
    dlg.show();
    // In time order, B first; "From" selects the first entry, "To" the last.
    QCOMPARE(dlg.fromMarkerList->count(), 2);
    QVERIFY(dlg.fromMarkerList->itemText(0).startsWith(QStringLiteral("Marker B (")));
    QVERIFY(dlg.fromMarkerList->itemText(1).startsWith(QStringLiteral("Marker A (")));
    QCOMPARE(dlg.fromMarkerList->currentIndex(), 0);
    QCOMPARE(dlg.toMarkerList->currentIndex(), 1);
    QVERIFY(!dlg.fromMarkerList->isEnabled());
    dlg.fromMarker->click();
    dlg.toMarker->click();
    QVERIFY(dlg.fromMarkerList->isEnabled() && dlg.toMarkerList->isEnabled() &&
            dlg.exportButton->isEnabled());
    QCOMPARE(dlg.Model().rangeStart, store.DisplayTime(store.MarkerB()->time));
    QCOMPARE(dlg.Model().rangeEnd, store.DisplayTime(store.MarkerA()->time));
    // Both ends on marker A: one message wide; the ends swapped: nothing to export.
    dlg.fromMarkerList->setCurrentIndex(1);
    emit dlg.fromMarkerList->activated(1);
    QVERIFY(dlg.exportButton->isEnabled());
    QCOMPARE(dlg.Model().rangeStart, dlg.Model().rangeEnd);
    dlg.toMarkerList->setCurrentIndex(0);
    emit dlg.toMarkerList->activated(0);
    QVERIFY(!dlg.exportButton->isEnabled());
  }

  void ExportMatchesTheCli_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("visibleOnly");
    QTest::addColumn<QStringList>("cliOptions");
    QTest::newRow("defaults") << "capture_export.csv" << int(qv::kItemsPdMessages) << true << QStringList{};
    QTest::newRow("both, all columns") << "capture_export.csv" << int(qv::kItemsBoth) << false
                                       << QStringList{"--items", "both", "--columns", "all"};
    QTest::newRow("samples") << "capture_export.csv" << int(qv::kItemsVoltageCurrent) << true
                             << QStringList{"--items", "samples"};
    QTest::newRow("record file") << "capture_export.plc" << -1 << true << QStringList{};
  }
  void ExportMatchesTheCli() {
    QFETCH(QString, output);
    QFETCH(int, items);
    QFETCH(bool, visibleOnly);
    QFETCH(QStringList, cliOptions);
    CExportDlg dlg(settings);
    dlg.showMessage = [this](const QString& t, const QString&) { messages << t; };
    dlg.Prepare(doc.get());
    QVERIFY(dlg.InitDialog(false));
    dlg.show();
    if (items < 0) {
      dlg.typePlc->click();
    } else {
      dlg.itemsPdMessages->setChecked(items == qv::kItemsPdMessages);
      if (items == qv::kItemsBoth) dlg.itemsBoth->click();
      if (items == qv::kItemsVoltageCurrent) dlg.itemsVoltageCurrent->click();
      if (dlg.visibleColumnsOnly->isChecked() != visibleOnly) dlg.visibleColumnsOnly->click();
    }
    const QString path = dir->filePath(output);
    QCOMPARE(dlg.fileNameEdit->text(), path);
    dlg.pollTimer->setInterval(10);
    dlg.exportButton->click();
    QVERIFY(!dlg.exportButton->isEnabled() && dlg.abortButton->isEnabled() && !dlg.typePlc->isEnabled());
    QVERIFY(dlg.statusLine->text().startsWith(QStringLiteral("Exporting... ")));
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(messages, QStringList{QStringLiteral("Export Completed.")});

    const QString cliOut = dir->filePath(QStringLiteral("cli_") + output);
    QProcess cli;
    cli.start(QStringLiteral(QV_CLI_PATH),
              QStringList{QStringLiteral("export"), capture, QStringLiteral("-o"), cliOut} + cliOptions);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray mine = ReadAll(path);
    QVERIFY(mine.size() > 100);
    QVERIFY(mine == ReadAll(cliOut));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
  }

  void AbortMidwayAndCloseDuringARun() {
    // A capture large enough that the export takes a while: 400,000 samples.
    CPLDoc big;
    big.pass.SetRecordFile(dir->filePath(QStringLiteral("big.plc")).toStdString());
    for (uint64_t t = 0; t < 400000; ++t) {
      CVbusInfo s;
      s.time = t * 10;
      s.vbusMv = 5000;
      big.store.AppendSample(s, s.time);
    }
    const QString out = dir->filePath(QStringLiteral("big_export.csv"));
    for (bool closeIt : {false, true}) {
      CExportDlg dlg(settings);
      dlg.showMessage = [this](const QString& t, const QString&) { messages << t; };
      dlg.Prepare(&big);
      QVERIFY(dlg.InitDialog(false));
      dlg.show();
      QVERIFY(dlg.itemsVoltageCurrent->isChecked());
      dlg.exportButton->click();
      QVERIFY(dlg.ExportInProgress());
      CExportModel& m = dlg.Model();
      while (m.progress.load() < 5 && !m.workerFinished.load()) std::this_thread::yield();
      {
        // Midway: rows are in the partial file, nothing stands under the output name yet.
        std::lock_guard<std::recursive_mutex> hold(big.store.Lock());
        QVERIFY2(!m.workerFinished.load(), "the export ended before it could be aborted");
        QVERIFY(QFileInfo(out + QStringLiteral(".part")).size() > 0);
        QVERIFY(!QFileInfo::exists(out));
        if (closeIt) {
          // The close request aborts; the worker needs the lock to see it, so let it go before waiting.
          m.RequestAbort();
        } else {
          dlg.abortButton->click();
        }
      }
      if (closeIt) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!m.workerRunning.load());
        QVERIFY(messages.isEmpty());
      } else {
        QTRY_VERIFY(!dlg.ExportInProgress());
        QCOMPARE(messages, QStringList{QStringLiteral("Export Aborted.")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.statusLine->text(), QString());
        QVERIFY(dlg.exportButton->isEnabled() && !dlg.abortButton->isEnabled());
        messages.clear();
      }
      QVERIFY(!QFileInfo::exists(out));
      QVERIFY(!QFileInfo::exists(out + QStringLiteral(".part")));
    }
  }

 private:
  std::unique_ptr<QTemporaryDir> dir;
  QString capture;
  std::unique_ptr<CPLDoc> doc;
  qv::AppSettings settings;
  QStringList messages;
};

QTEST_MAIN(DialogsExportTest)
#include "dialogs_export_test.moc"
