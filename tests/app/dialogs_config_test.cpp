// The record settings dialog: the widgets show the settings, "OK" writes them back only when the counts pass,
// and the hidden switches pass through.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/dialogs/config_dlg.h"
#include "core/settings/app_settings.h"

class DialogsConfigTest : public QObject {
  Q_OBJECT

 private slots:
  // 7 ms is not among the 13 interval choices, so the list shows 10ms and OK writes 10. The three
  // hidden boxes still carry their values through OK: the two true settings stay true and
  // PDPacketAutoRemove stays false.
  void ShowsAndWritesBackTheSettings() {
    qv::AppSettings s;
    s.recordVbusSamplingIntervalMS = 7;
    s.recordMaxPDPacketCount = 500;
    s.recordMaxVbusInfoCount = 7000;
    s.recordCaptureFullStop = true;
    s.recordVbusInfoAutoRemove = true;
    CConfigDlg dlg(s);
    dlg.show();
    QCOMPARE(dlg.IntervalList()->count(), 13);
    QCOMPARE(dlg.IntervalList()->currentText(), QStringLiteral("10ms"));
    QCOMPARE(dlg.MaxPDPacketCountEdit()->text(), QStringLiteral("500"));
    QCOMPARE(dlg.MaxVbusInfoCountEdit()->text(), QStringLiteral("7000"));
    for (QCheckBox* box :
         {dlg.CaptureFullStopBox(), dlg.PDPacketAutoRemoveBox(), dlg.VbusInfoAutoRemoveBox()})
      QVERIFY(!box->isVisible());

    // 123456 is accepted for the VBUS count, showing a wider range than the packet count's.
    dlg.MaxVbusInfoCountEdit()->setText(QStringLiteral("123456"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(s.recordVbusSamplingIntervalMS, 10);
    QCOMPARE(s.recordMaxPDPacketCount, 500);
    QCOMPARE(s.recordMaxVbusInfoCount, 123456);
    QVERIFY(s.recordCaptureFullStop);
    QVERIFY(!s.recordPDPacketAutoRemove);
    QVERIFY(s.recordVbusInfoAutoRemove);
  }

  // 100 and 100000 are accepted, so both ends of the packet range are inclusive. One below, one
  // above, and non-numeric text are refused.
  void PacketCountRangeOnOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("99") << QStringLiteral("99") << false;
    QTest::newRow("100") << QStringLiteral("100") << true;
    QTest::newRow("100000") << QStringLiteral("100000") << true;
    QTest::newRow("100001") << QStringLiteral("100001") << false;
    QTest::newRow("text") << QStringLiteral("lots") << false;
  }
  void PacketCountRangeOnOk() {
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    qv::AppSettings s;
    s.recordMaxPDPacketCount = 4321;
    CConfigDlg dlg(s);
    QStringList messages;
    dlg.showMessage = [&messages](const QString& m) { messages << m; };
    dlg.show();
    // Index 0 writes 1 ms, but only when the count passes. On a refusal nothing is written, so the
    // interval stays at the AppSettings default of 10 and the count stays 4321.
    dlg.IntervalList()->setCurrentIndex(0);
    dlg.MaxPDPacketCountEdit()->setText(typed);
    dlg.accept();
    QCOMPARE(dlg.isVisible(), !taken);
    QCOMPARE(messages.size(), taken ? 0 : 1);
    QCOMPARE(s.recordMaxPDPacketCount, taken ? typed.toInt() : 4321);
    QCOMPARE(s.recordVbusSamplingIntervalMS, taken ? 1 : 10);
  }

  // The decode memory limit on real widgets: shown from the setting, refused below the smallest limit with
  // the dialog kept open, written back on OK.
  void MemoryLimitOnOk() {
    qv::AppSettings s;
    s.recordMemoryLimitMB = 256;
    CConfigDlg dlg(s);
    QStringList messages;
    dlg.showMessage = [&messages](const QString& m) { messages << m; };
    dlg.show();
    QCOMPARE(dlg.MemoryLimitEdit()->text(), QStringLiteral("256"));
    // 10 MB is below the smallest limit, so OK shows one message, keeps the dialog open and leaves
    // 256 stored.
    dlg.MemoryLimitEdit()->setText(QStringLiteral("10"));
    dlg.accept();
    QVERIFY(dlg.isVisible());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(s.recordMemoryLimitMB, 256);
    // Saves a screenshot of the refused state to the temp folder. Nothing in the test checks it.
    dlg.grab().save(QDir::temp().filePath(QStringLiteral("qv_config_memory.png")));
    dlg.MemoryLimitEdit()->setText(QStringLiteral("1024"));
    dlg.accept();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(s.recordMemoryLimitMB, 1024);
  }

  void LoadDefaultShowsDefaultsAndCancelKeepsSettings() {
    qv::AppSettings s;
    s.recordVbusSamplingIntervalMS = 1000;
    s.recordMaxPDPacketCount = 200;
    s.recordMaxVbusInfoCount = 300;
    s.recordPDPacketAutoRemove = true;
    CConfigDlg dlg(s);
    dlg.show();
    // The defaults are 10ms, 99999 packets (inside the accepted 100 to 100000), 9999999 VBUS
    // entries and auto-remove off.
    dlg.LoadDefaultButton()->click();
    QCOMPARE(dlg.IntervalList()->currentText(), QStringLiteral("10ms"));
    QCOMPARE(dlg.MaxPDPacketCountEdit()->text(), QStringLiteral("99999"));
    QCOMPARE(dlg.MaxVbusInfoCountEdit()->text(), QStringLiteral("9999999"));
    QVERIFY(!dlg.PDPacketAutoRemoveBox()->isChecked());
    // Reject writes nothing, so the settings keep the values set before the dialog opened.
    dlg.reject();
    QCOMPARE(s.recordVbusSamplingIntervalMS, 1000);
    QCOMPARE(s.recordMaxPDPacketCount, 200);
    QVERIFY(s.recordPDPacketAutoRemove);
  }
};

QTEST_MAIN(DialogsConfigTest)
#include "dialogs_config_test.moc"
