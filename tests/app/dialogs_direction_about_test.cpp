// The current direction dialog, the About box and the driver-install prompt on real widgets; the settings
// they change go through a real settings file.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/launch_driver_installer_dlg.h"
#include "app/dialogs/vbus_current_dir_cfg.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"
#include "qtsettings/qt_settings_backend.h"

namespace {

// Builds a fresh settings object from the file alone; each call opens its own backend, so a reread
// sees only what was saved there, loaded against the default column table.
qv::AppSettings LoadFrom(const QString& ini) {
  CQtSettingsBackend backend(ini);
  qv::AppSettings s;
  s.Load(backend, qv::GetDefaultColumnTable());
  return s;
}

// QVERIFY returns from this helper only, so a failed save marks the test failed but the caller
// keeps running.
void SaveTo(const QString& ini, const qv::AppSettings& s) {
  CQtSettingsBackend backend(ini);
  QVERIFY(s.Save(backend));
}

}  // namespace

// Each private slot runs as one test; a slot ending in _data supplies the rows that the slot of
// the same name fetches.
class DialogsDirectionAboutTest : public QObject {
  Q_OBJECT

 private slots:
  // Picture 0 selects the normal direction and picture 1 the reverse one. Example: "picture R->P,
  // Cancel" stores false, clicks picture 1 and then presses Escape, so the file must still hold
  // false.
  void DirectionDialogOkAndCancel_data() {
    QTest::addColumn<bool>("reverseBefore");
    QTest::addColumn<int>("clickPicture");  // -1: none
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("reverseAfter");
    QTest::newRow("picture R->P, OK") << false << 1 << true << true;
    QTest::newRow("picture R->P, Cancel") << false << 1 << false << false;
    QTest::newRow("picture P->R, OK") << true << 0 << true << false;
    QTest::newRow("unchanged, OK") << true << -1 << true << true;
  }
  void DirectionDialogOkAndCancel() {
    QFETCH(bool, reverseBefore);
    QFETCH(int, clickPicture);
    QFETCH(bool, ok);
    QFETCH(bool, reverseAfter);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    qv::AppSettings stored;
    stored.vbusCurrDirReverse = reverseBefore;
    // The do-not-ask flag is stored as true so every row can check that it survives the round trip
    // while its box stays hidden.
    stored.vbusCurrDirCfgDoNotAskAgain = true;
    SaveTo(ini, stored);

    // The dialog edits this loaded copy; nothing reaches the file until SaveTo below writes it.
    qv::AppSettings s = LoadFrom(ini);
    CVbusCurrentDirCfg dlg(s);
    dlg.show();
    QCOMPARE(dlg.directionRadio[1]->isChecked(), reverseBefore);
    QCOMPARE(dlg.directionRadio[0]->isChecked(), !reverseBefore);
    // The box is hidden yet checked: the dialog shows the stored flag but does not offer it here.
    QVERIFY(!dlg.doNotAskAgainBox->isVisible());
    QVERIFY(dlg.doNotAskAgainBox->isChecked());
    QVERIFY(!dlg.pictureButton[0]->icon().isNull() && !dlg.pictureButton[1]->icon().isNull());
    QVERIFY(dlg.okButton->isDefault());
    // Clicking a picture must check the radio with the same index.
    if (clickPicture >= 0) {
      dlg.pictureButton[clickPicture]->click();
      QVERIFY(dlg.directionRadio[clickPicture]->isChecked());
    }
    // OK accepts; Escape rejects, which must leave the setting as loaded.
    if (ok)
      dlg.okButton->click();
    else
      QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    // Changed only when accepted with a new value: "picture P->R, OK" goes from true to false and
    // reports true, while "unchanged, OK" reports false.
    QCOMPARE(dlg.DirectionChanged(), ok && reverseAfter != reverseBefore);
    // Saving after a rejected dialog must write the old value back, so the reread equals
    // reverseBefore.
    SaveTo(ini, s);
    const qv::AppSettings reread = LoadFrom(ini);
    QCOMPARE(reread.vbusCurrDirReverse, reverseAfter);
    QVERIFY(reread.vbusCurrDirCfgDoNotAskAgain);
  }

  // Each row has the firmware text, whether it was refused, the serial, the two lines expected and
  // whether update is enabled; "0.92" is refused, so it is marked invalid and update is disabled.
  void AboutBox_data() {
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmwareLine");
    QTest::addColumn<QString>("serialLine");
    QTest::addColumn<bool>("updateEnabled");
    QTest::newRow("no probe") << "" << false << ""
                              << "Not Connected"
                              << "Serial Number is not assigned." << true;
    QTest::newRow("probe") << "1.10" << false << "5143A7E90B2D4C61F08E3A97"
                           << "FW Ver : 1.10"
                           << "Serial Number : 5143A7E90B2D4C61F08E3A97" << true;
    QTest::newRow("0.92") << "0.92" << true << ""
                          << "FW Ver : 0.92 (Invalid FW Version)"
                          << "Serial Number is not assigned." << false;
  }
  void AboutBox() {
    QFETCH(QString, firmware);
    QFETCH(bool, refused);
    QFETCH(QString, serial);
    QFETCH(QString, firmwareLine);
    QFETCH(QString, serialLine);
    QFETCH(bool, updateEnabled);
    CAboutDlg dlg(firmware.toStdString(), refused, serial.toStdString());
    int sent = 0;
    // The callback is replaced by a counter, so a click on update is counted without any device.
    dlg.enterFwUpdateMode = [&sent] { ++sent; };
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About Quorvane"));
    QCOMPARE(dlg.versionLabel->text(), QStringLiteral("USB Type-C Power Analyzer Quorvane Version 1.10.14"));
    QCOMPARE(dlg.firmwareLabel->text(), firmwareLine);
    QCOMPARE(dlg.serialEdit->text(), serialLine);
    QVERIFY(dlg.serialEdit->isReadOnly());
    QCOMPARE(dlg.fwUpdateButton->isEnabled(), updateEnabled);
    QVERIFY(dlg.okButton->isDefault());
    // When enabled, update fires the callback once and closes; otherwise Return presses the
    // default OK, which closes without it.
    if (updateEnabled) {
      dlg.fwUpdateButton->click();
      QCOMPARE(sent, 1);
      QVERIFY(!dlg.isVisible());
    } else {
      QTest::keyClick(&dlg, Qt::Key_Return);
      QVERIFY(!dlg.isVisible());
      QCOMPARE(sent, 0);
    }
  }

  // A fresh dialog is built for each outcome, so the do-not-ask box always starts unchecked.
  void DriverPrompt() {
    for (bool install : {true, false}) {
      CLaunchDriverInstallerDlg dlg;
      dlg.show();
      QCOMPARE(dlg.windowTitle(), QStringLiteral("Quorvane Driver Install"));
      // findChild returns the first QLabel found, which must be the prompt.
      QVERIFY(dlg.findChild<QLabel*>()->text() ==
              QStringLiteral("  Would you like to install Quorvane Driver?"));
      // Install is the default, so Return in the install pass accepts.
      QVERIFY(dlg.installButton->isDefault());
      QVERIFY(!dlg.DoNotAskAgain());
      // The box is ticked before closing; DoNotAskAgain must report it after accepting and after
      // rejecting.
      dlg.doNotAskAgainBox->click();
      if (install)
        QTest::keyClick(&dlg, Qt::Key_Return);
      else
        dlg.cancelButton->click();
      QCOMPARE(dlg.result(), int(install ? QDialog::Accepted : QDialog::Rejected));
      QVERIFY(dlg.DoNotAskAgain());
    }
  }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output is included here and
// QTEST_MAIN supplies main.
QTEST_MAIN(DialogsDirectionAboutTest)
#include "dialogs_direction_about_test.moc"
