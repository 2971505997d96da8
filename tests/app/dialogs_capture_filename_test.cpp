// The record file settings dialog: the caption edit refuses what the rule refuses, the example follows the
// switches, "OK" refuses a bad size, an empty name and an unwritable folder, and writes the settings back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

#include "app/dialogs/capture_filename_dlg.h"
#include "core/settings/app_settings.h"

namespace {

// Converts a local calendar time to epoch seconds. tm_isdst of -1 lets mktime decide whether
// daylight saving applies. The dialog formats this value back in local time, so strings like
// 20240131-235959 match in any time zone.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace

class DialogsCaptureFilenameTest : public QObject {
  Q_OBJECT

 private:
  // One temporary folder is shared by every slot. Several slots check that it stays empty, which
  // proves the dialog creates no files there.
  QTemporaryDir folder;
  // The clock lambda reads this member each time it is called, so assigning a new value mid-test
  // moves the dialog's clock.
  int64_t now = LocalTime(2024, 1, 31, 23, 59, 59);
  QStringList messages;

  // Replaces the message box with a recorder and the clock with now. No modal box can then block
  // the test, and timestamps are fixed. Each test calls this before show.
  void Prepare(CCaptureFilenameDlg& dlg) {
    messages.clear();
    dlg.showMessage = [this](const QString& m) { messages << m; };
    dlg.Model().clock = [this] { return now; };
  }

 private slots:
  void CaptionEditTakesOnlyAllowedCharacters() {
    qv::AppSettings s;
    s.recordFileFolder = folder.path().toStdString();
    CCaptureFilenameDlg dlg(s);
    Prepare(dlg);
    dlg.show();
    QLineEdit* edit = dlg.CaptionEdit();
    QCOMPARE(edit->text(), QStringLiteral("PDCapture"));
    edit->setFocus();
    edit->setCursorPosition(2);
    // The caption starts as "PDCapture" with the cursor at 2. The keys ?, / and | are dropped, so
    // only abcd go in, giving "PD"+"abcd"+"Capture" with the cursor at 2+4=6.
    QTest::keyClicks(edit, QStringLiteral("a?b/c|d"));
    QCOMPARE(edit->text(), QStringLiteral("PDabcdCapture"));
    QCOMPARE(edit->cursorPosition(), 6);

    edit->selectAll();
    QTest::keyClicks(edit, QString(64, QLatin1Char('x')));
    QCOMPARE(edit->text().size(), 64);
    // At 64 characters the 65th key is ignored. The example is then the bare caption plus ".plc",
    // since neither switch is on.
    QTest::keyClick(edit, Qt::Key_Y);
    QCOMPARE(edit->text(), QString(64, QLatin1Char('x')));
    QCOMPARE(dlg.ExampleFileNameLabel()->text(), QString(64, QLatin1Char('x')) + QStringLiteral(".plc"));
  }

  void ExampleFollowsTheSwitches() {
    qv::AppSettings s;
    s.recordFileFolder = folder.path().toStdString();
    CCaptureFilenameDlg dlg(s);
    Prepare(dlg);
    dlg.show();
    QCOMPARE(dlg.ExampleFileNameLabel()->text(), QStringLiteral("PDCapture.plc"));
    dlg.MultiCaptureFileBox()->click();
    // Multi-capture appends the counter "_0001". Adding the timestamp inserts "_20240131-235959"
    // before the counter.
    QCOMPARE(dlg.ExampleFileNameLabel()->text(), QStringLiteral("PDCapture_0001.plc"));
    dlg.AppendTimestampBox()->click();
    QCOMPARE(dlg.ExampleFileNameLabel()->text(), QStringLiteral("PDCapture_20240131-235959_0001.plc"));
    QCOMPARE(dlg.FolderLabel()->text(), folder.path());

    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The record name has neither counter nor extension. After the clock moves to 2024-02-01
    // 08:00:00, the call with true gives "_20240201-080000".
    QCOMPARE(dlg.TakeRecordName(false), std::string("PDCapture_20240131-235959"));
    now = LocalTime(2024, 2, 1, 8, 0, 0);
    QCOMPARE(dlg.TakeRecordName(true), std::string("PDCapture_20240201-080000"));
  }

  // The size rows probe both edges of 1 to 9999. The folder row gets a path that does not exist
  // back from the browse stub.
  void OkRefusals_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("folderPath");
    QTest::addColumn<QString>("message");
    const QString here = folder.path();
    const QString notWritable = QString::fromLatin1(qv::kFolderNotWritableText);
    QTest::newRow("size 0") << "PDCapture"
                            << "0" << here << "Enter an integer between 1 and 9999.";
    QTest::newRow("size 10000") << "PDCapture"
                                << "10000" << here << "Enter an integer between 1 and 9999.";
    QTest::newRow("empty caption") << ""
                                   << "100" << here << "Enter Filename.";
    QTest::newRow("missing folder") << "PDCapture"
                                    << "100" << here + "/missing" << notWritable;
  }
  void OkRefusals() {
    QFETCH(QString, caption);
    QFETCH(QString, size);
    QFETCH(QString, folderPath);
    QFETCH(QString, message);
    qv::AppSettings s;
    s.recordFileFolder = folder.path().toStdString();
    CCaptureFilenameDlg dlg(s);
    Prepare(dlg);
    // The stub returns the row's folder. For the rows using "here", the folder stays as it was.
    dlg.browseFolder = [&](const QString&, const QString&) { return folderPath; };
    dlg.show();
    dlg.CaptionEdit()->selectAll();
    QTest::keyClick(dlg.CaptionEdit(), Qt::Key_Delete);
    QTest::keyClicks(dlg.CaptionEdit(), caption);
    dlg.MaxFileSizeEdit()->setText(size);
    dlg.SelectFolderButton()->click();
    dlg.accept();
    // Every refusal shows exactly one message and keeps the dialog open. The settings keep the
    // starting folder and the default size of 100 MB.
    QCOMPARE(messages, QStringList{message});
    QVERIFY(dlg.isVisible());
    QCOMPARE(s.recordFileFolder, folder.path().toStdString());
    QCOMPARE(s.recordMaxFileSizeMB, 100);
    QVERIFY(QDir(folder.path()).isEmpty());
  }

  void OkStoresCancelRestoresAndDefaults() {
    qv::AppSettings s;
    s.recordFileFolder = folder.path().toStdString();
    CCaptureFilenameDlg dlg(s);
    Prepare(dlg);
    QTemporaryDir chosen;
    QString browseTitle, browseStart;
    dlg.browseFolder = [&](const QString& title, const QString& start) {
      browseTitle = title;
      browseStart = start;
      return chosen.path();
    };
    // Fixes what Load Defaults puts in the folder label.
    dlg.defaultRecordFolder = [] { return std::string("/default/Quorvane"); };

    // Cancel: nothing stored, and the next showing has what the settings have.
    dlg.show();
    QTest::keyClicks(dlg.CaptionEdit(), QStringLiteral("_typed"));
    dlg.DoNotAskAgainBox()->click();
    dlg.reject();
    QCOMPARE(s.recordFileCaption, std::string("PDCapture"));
    QVERIFY(!s.recordDoNotAskAgain);
    // Showing the dialog again reloads it from the settings, discarding the typed text and the
    // checked box.
    dlg.show();
    QCOMPARE(dlg.CaptionEdit()->text(), QStringLiteral("PDCapture"));
    QVERIFY(!dlg.DoNotAskAgainBox()->isChecked());

    // OK: every field it owns goes to the settings.
    dlg.CaptionEdit()->selectAll();
    QTest::keyClicks(dlg.CaptionEdit(), QStringLiteral("Bench"));
    dlg.AppendTimestampBox()->click();
    dlg.MultiCaptureFileBox()->click();
    dlg.MaxFileSizeEdit()->setText(QStringLiteral("250"));
    dlg.DoNotAskAgainBox()->click();
    dlg.SelectFolderButton()->click();
    // The browse stub records that the picker opens titled "Select Record Folder" and starts at
    // the current folder.
    QCOMPARE(browseTitle, QStringLiteral("Select Record Folder"));
    QCOMPARE(browseStart, folder.path());
    QCOMPARE(dlg.FolderLabel()->text(), chosen.path());
    dlg.accept();
    QVERIFY(messages.isEmpty());
    QCOMPARE(s.recordFileCaption, std::string("Bench"));
    QVERIFY(s.recordAppendTimestamp);
    QVERIFY(s.recordMultiCaptureFile);
    QCOMPARE(s.recordMaxFileSizeMB, 250);
    QVERIFY(s.recordDoNotAskAgain);
    QCOMPARE(s.recordFileFolder, chosen.path().toStdString());
    QVERIFY(QDir(chosen.path()).isEmpty());

    // Load Defaults shows the defaults; only OK would store them.
    dlg.show();
    // Load Defaults fills the widgets only. The reject below proves the settings keep "Bench".
    dlg.LoadDefaultsButton()->click();
    QCOMPARE(dlg.CaptionEdit()->text(), QStringLiteral("PDCapture"));
    QVERIFY(!dlg.AppendTimestampBox()->isChecked());
    QVERIFY(!dlg.MultiCaptureFileBox()->isChecked());
    QCOMPARE(dlg.MaxFileSizeEdit()->text(), QStringLiteral("100"));
    QVERIFY(!dlg.DoNotAskAgainBox()->isChecked());
    QCOMPARE(dlg.FolderLabel()->text(), QStringLiteral("/default/Quorvane"));
    QCOMPARE(dlg.ExampleFileNameLabel()->text(), QStringLiteral("PDCapture.plc"));
    dlg.reject();
    QCOMPARE(s.recordFileCaption, std::string("Bench"));
  }
};

QTEST_MAIN(DialogsCaptureFilenameTest)
#include "dialogs_capture_filename_test.moc"
