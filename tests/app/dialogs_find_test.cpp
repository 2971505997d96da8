// The find / display filter dialog on real widgets: filled from its criteria in either mode, the group
// buttons changing only their group, the enabling from the capture's statistics, "OK" writing back and
// "Cancel" / Escape leaving the criteria as they were.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/dialogs/packet_find_dlg.h"
#include "core/tools/find_criteria.h"

namespace {

// Searches the flag table by name in order; the index found addresses messageTypes, and -1 means
// no entry has that name.
int FlagOf(const char* label) {
  for (int i = 0; i < qv::kMessageTypeFlagCount; ++i)
    if (QString::fromUtf8(qv::kMessageTypeFlags[static_cast<size_t>(i)].name) == QString::fromUtf8(label))
      return i;
  return -1;
}

// The sixteen boxes outside the message-type grid: CC lines, SOP kinds, resets, roles and error
// classes. The group tests use them to see which set a button changes.
const QStringList kFlagBoxes = {
    "CC1",         "CC2",    "SOP",  "SOP'", "SOP''", "SOP' Debug", "SOP'' Debug",    "Hard Reset",
    "Cable Reset", "Source", "Sink", "DFP",  "UFP",   "No Errors",  "Invalid Packet", "CRC Error"};

}  // namespace

class DialogsFindTest : public QObject {
  Q_OBJECT

 private slots:
  // Only CC2 is cleared here, yet CC1 and "No Errors" are expected checked, so a fresh
  // CFindCriteria starts with those flags on.
  void findModeShowsTheCriteria() {
    CFindCriteria c;
    c.cc2 = 0;
    c.hardReset = 1;
    c.crcError = 1;
    c.messageTypes[static_cast<size_t>(FlagOf("FR_Swap"))] = 1;
    c.direction = CFindCriteria::kBackward;
    c.enableText = 1;
    c.text = "Source";
    CPacketFindDlg dlg(c);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Find PD Messages"));
    QVERIFY(dlg.DirectionGroup()->isVisible());
    QVERIFY(dlg.BackwardButton()->isChecked());
    QVERIFY(!dlg.ForwardButton()->isChecked());
    QVERIFY(dlg.CheckBox("CC1")->isChecked());
    QVERIFY(!dlg.CheckBox("CC2")->isChecked());
    QVERIFY(dlg.CheckBox("Hard Reset")->isChecked());
    QVERIFY(!dlg.CheckBox("Cable Reset")->isChecked());
    QVERIFY(dlg.CheckBox("CRC Error")->isChecked());
    QVERIFY(!dlg.CheckBox("Invalid Packet")->isChecked());
    QVERIFY(dlg.CheckBox("No Errors")->isChecked());
    // CheckBox also finds message-type boxes by their flag name, so FR_Swap set at index
    // FlagOf("FR_Swap") shows checked.
    QVERIFY(dlg.CheckBox("FR_Swap")->isChecked());
    QVERIFY(!dlg.CheckBox("PR_Swap")->isChecked());
    QVERIFY(dlg.CheckBox("Enable Text")->isChecked());
    QCOMPARE(dlg.TextEdit()->text(), QStringLiteral("Source"));
    QVERIFY(!dlg.CheckBox("Allow to change all settings")->isChecked());
    for (const QString& label : kFlagBoxes) QVERIFY2(dlg.CheckBox(label) != nullptr, qPrintable(label));
    QVERIFY(dlg.OkButton()->isDefault());
  }

  // The grid is built from MessageTypeBoxOrder, so box k in that order is at row k % 14 of column
  // k / 14.
  void messageTypesStandInFourColumnsOfFourteen() {
    CFindCriteria c;
    CPacketFindDlg dlg(c);
    dlg.show();
    const auto order = qv::MessageTypeBoxOrder();
    QSet<int> xs;
    for (int k = 0; k < qv::kMessageTypeFlagCount; ++k) {
      QCheckBox* box = dlg.MessageTypeBox(order[static_cast<size_t>(k)]);
      QVERIFY(box->isVisible());
      QCOMPARE(box->text(), QString::fromUtf8(qv::kMessageTypeFlags[static_cast<size_t>(order[k])].name));
      xs.insert(box->x());
      // Down a column the boxes follow the alphabet; each column starts level with the first.
      if (k % 14 != 0) QVERIFY(box->y() > dlg.MessageTypeBox(order[static_cast<size_t>(k - 1)])->y());
      // k = 14 opens the second column, so its box is level with box 0, while k = 15 must lie
      // below k = 14.
      if (k % 14 == 0) QCOMPARE(box->y(), dlg.MessageTypeBox(order[0])->y());
    }
    // Four distinct x positions mean exactly four columns.
    QCOMPARE(xs.size(), 4);
  }

  void filterModeHidesTheDirection() {
    CFindCriteria c;
    c.mode = CFindCriteria::kModeFilter;
    // SetAll(true) turns every flag on, so every flag box and every message-type box must show
    // checked.
    c.SetAll(true);
    CPacketFindDlg dlg(c);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Display Filter Settings"));
    QVERIFY(!dlg.DirectionGroup()->isVisible());
    QVERIFY(!dlg.ForwardButton()->isVisible());
    for (const QString& label : kFlagBoxes) QVERIFY(dlg.CheckBox(label)->isChecked());
    for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) QVERIFY(dlg.MessageTypeBox(i)->isChecked());
  }

  void groupButtonsKeepTheOtherBoxes() {
    CFindCriteria c;
    CPacketFindDlg dlg(c);
    dlg.show();
    // CC1 off and Wait on beforehand show which group each button touches: the type buttons leave
    // CC1 off, while Check All turns it on.
    dlg.CheckBox("CC1")->setChecked(false);
    dlg.CheckBox("Wait")->setChecked(true);
    dlg.TextEdit()->setText(QStringLiteral("abc"));
    dlg.CheckAllTypesButton()->click();
    QVERIFY(!dlg.CheckBox("CC1")->isChecked());
    for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) QVERIFY(dlg.MessageTypeBox(i)->isChecked());
    dlg.ClearAllTypesButton()->click();
    for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) QVERIFY(!dlg.MessageTypeBox(i)->isChecked());
    QVERIFY(!dlg.CheckBox("CC1")->isChecked());
    // SOP is on by default and "Clear All Types" must not touch it.
    QVERIFY(dlg.CheckBox("SOP")->isChecked());

    dlg.BackwardButton()->setChecked(true);
    dlg.CheckBox("Enable Text")->setChecked(true);
    dlg.CheckAllButton()->click();
    for (const QString& label : kFlagBoxes) QVERIFY(dlg.CheckBox(label)->isChecked());
    for (int i = 0; i < qv::kMessageTypeFlagCount; ++i) QVERIFY(dlg.MessageTypeBox(i)->isChecked());
    // Direction, text and its switch are no flags of the groups.
    QVERIFY(dlg.BackwardButton()->isChecked());
    QVERIFY(dlg.CheckBox("Enable Text")->isChecked());
    QCOMPARE(dlg.TextEdit()->text(), QStringLiteral("abc"));
    dlg.ClearAllButton()->click();
    for (const QString& label : kFlagBoxes) QVERIFY(!dlg.CheckBox(label)->isChecked());
    QVERIFY(dlg.CheckBox("Enable Text")->isChecked());
  }

  // The first two dialogs are scoped, so each is destroyed before c is checked.
  void okWritesBackCancelAndEscapeDoNot() {
    CFindCriteria c;
    {
      CPacketFindDlg dlg(c);
      dlg.show();
      dlg.CheckAllButton()->click();
      dlg.CheckBox("Enable Text")->setChecked(true);
      dlg.TextEdit()->setText(QStringLiteral("GoodCRC"));
      dlg.CancelButton()->click();
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    // Check All and the text changed only the dialog; Cancel leaves the criteria as they were.
    QCOMPARE(c.hardReset, 0);
    QCOMPARE(c.enableText, 0);
    QVERIFY(c.text.empty());
    {
      CPacketFindDlg dlg(c);
      dlg.show();
      dlg.CheckAllTypesButton()->click();
      QTest::keyClick(&dlg, Qt::Key_Escape);
      QVERIFY(!dlg.isVisible());
    }
    QCOMPARE(c.messageTypes[0], 0);

    CPacketFindDlg dlg(c);
    dlg.show();
    dlg.CheckBox("SOP'")->setChecked(false);
    dlg.CheckBox("Accept")->setChecked(true);
    dlg.BackwardButton()->setChecked(true);
    dlg.CheckBox("Enable Text")->setChecked(true);
    dlg.TextEdit()->setText(QStringLiteral("Über"));
    // Return in the line edit goes to the default OK, which writes every control back into c.
    QTest::keyClick(dlg.TextEdit(), Qt::Key_Return);  // the default button
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(c.sopPrime, 0);
    QCOMPARE(c.sop, 1);
    QCOMPARE(c.messageTypes[static_cast<size_t>(FlagOf("Accept"))], 1);
    QCOMPARE(c.direction, int32_t(CFindCriteria::kBackward));
    QCOMPARE(c.enableText, 1);
    // c.text is a std::string, so the non-ASCII text must come back the same when read as UTF-8.
    QCOMPARE(QString::fromStdString(c.text), QStringLiteral("Über"));
    QCOMPARE(c.GetFilterText(), c.text);
  }

  // A zero count disables its box: CC2, SOP' and Request have no messages here, and Invalid Packet
  // has no count.
  void enablingFollowsTheStatistics() {
    PacketStatistics st;
    st.total = 5;
    st.cc1Messages = 5;
    st.sopCount = 4;
    st.hardResetCount = 1;
    st.sourceRole = 2;
    st.sinkRole = 2;
    st.dfpRole = 2;
    st.ufpRole = 2;
    st.controlTypeCount[1] = 2;  // GoodCRC
    st.dataTypeCount[1] = 1;     // Source_Capabilities
    st.crcErrors = 1;
    CFindCriteria c;
    // statistics holds a pointer, so st must outlive the dialog; both live in this scope.
    c.statistics = &st;
    CPacketFindDlg dlg(c);
    dlg.show();
    QVERIFY(dlg.CheckBox("CC1")->isEnabled());
    QVERIFY(!dlg.CheckBox("CC2")->isEnabled());
    QVERIFY(dlg.CheckBox("SOP")->isEnabled());
    QVERIFY(!dlg.CheckBox("SOP'")->isEnabled());
    QVERIFY(dlg.CheckBox("Hard Reset")->isEnabled());
    QVERIFY(dlg.CheckBox("GoodCRC")->isEnabled());
    QVERIFY(dlg.CheckBox("Source_Capabilities")->isEnabled());
    QVERIFY(!dlg.CheckBox("Request")->isEnabled());
    QVERIFY(!dlg.CheckBox("Invalid Packet")->isEnabled());
    QVERIFY(dlg.CheckBox("CRC Error")->isEnabled());
    QVERIFY(dlg.CheckBox("No Errors")->isEnabled());
    // A disabled box keeps its state: CC2 stays checked.
    QVERIFY(dlg.CheckBox("CC2")->isChecked());

    // The text box takes typing at once; a typed text switches "Enable Text" on, an emptied box off.
    QVERIFY(dlg.TextEdit()->isEnabled());
    // "Enable Text" follows the field: typed text turns it on and an emptied field turns it off.
    QVERIFY(!dlg.CheckBox("Enable Text")->isChecked());
    QTest::keyClicks(dlg.TextEdit(), QStringLiteral("Accept"));
    QVERIFY(dlg.CheckBox("Enable Text")->isChecked());
    dlg.TextEdit()->selectAll();
    QTest::keyClick(dlg.TextEdit(), Qt::Key_Delete);
    QVERIFY(!dlg.CheckBox("Enable Text")->isChecked());
    // This box enables the boxes that the statistics disabled; a second click disables them again.
    dlg.CheckBox("Allow to change all settings")->click();
    QVERIFY(dlg.CheckBox("CC2")->isEnabled());
    QVERIFY(dlg.CheckBox("Request")->isEnabled());
    QVERIFY(dlg.CheckBox("Invalid Packet")->isEnabled());
    dlg.CheckBox("Allow to change all settings")->click();
    QVERIFY(!dlg.CheckBox("Request")->isEnabled());

    // Without statistics every box stays enabled.
    CFindCriteria none;
    // With statistics left unset, no count can disable a box.
    CPacketFindDlg plain(none);
    plain.show();
    QVERIFY(plain.CheckBox("CC2")->isEnabled());
    QVERIFY(plain.TextEdit()->isEnabled());
  }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(DialogsFindTest)
#include "dialogs_find_test.moc"
