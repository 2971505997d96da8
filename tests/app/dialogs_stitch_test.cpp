// The stitch dialog on real widgets over real files: the lists and the contiguous selection as a user clicks
// them, the run with its timer reports and boxes, closing during a run, and File > Stitch Record Files in
// the main window with the document's record file preselected.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/dialogs/stitch_file_dlg.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"

namespace {

// Binary and overwriting; the temporary stream flushes and closes at the end of the statement.
void Write(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Reads the whole file as raw bytes; a missing file yields an empty string.
std::string Read(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QStringList Texts(const QListWidget* list) {
  QStringList t;
  for (int i = 0; i < list->count(); ++i) t << list->item(i)->text();
  return t;
}

// One flag per row, in row order, to compare the selection as a whole.
QList<bool> Selected(const QListWidget* list) {
  QList<bool> s;
  for (int i = 0; i < list->count(); ++i) s << list->item(i)->isSelected();
  return s;
}

// Clicks the centre of the row on the viewport, so the selection changes through the list's own
// mouse handling.
void Click(QListWidget* list, int row) {
  const QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace

class CStitchFileDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test. Each file starts with its own name, so contents differ and a
  // concatenation can be checked. Cap_00a1 and Other_0002 break the Cap series.
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    for (const char* n : {"Cap_0001.plc", "Cap_0002.plc", "Cap_0003.plc", "Other_0002.plc", "Cap_00a1.plc"})
      Write(folder->filePath(n), std::string(n) + std::string(200, 'x'));
  }

  void listsFollowTheClicks() {
    // The second argument preselects the base file in the list.
    CStitchFileDlg dlg(folder->path().toStdString(), folder->filePath("Cap_0001.plc").toStdString());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Stitch Record Files"));
    // Cap_00a1.plc is left out of the base list, and the stitch list holds only the later files of
    // the base's series.
    QCOMPARE(Texts(dlg.BaseList()),
             (QStringList{"Cap_0001.plc", "Cap_0002.plc", "Cap_0003.plc", "Other_0002.plc"}));
    QCOMPARE(dlg.BaseList()->currentRow(), 0);
    QCOMPARE(Texts(dlg.StitchList()), (QStringList{"Cap_0002.plc", "Cap_0003.plc"}));
    // Only the next file is selected at first.
    QCOMPARE(Selected(dlg.StitchList()), (QList<bool>{true, false}));

    // Selecting row 1 selects every row up to it; the output joins the base name with the last
    // number: Cap_0001 and 0003 give Stitched_Cap_0001-0003.plc.
    Click(dlg.StitchList(), 1);
    QCOMPARE(Selected(dlg.StitchList()), (QList<bool>{true, true}));
    QCOMPARE(dlg.OutputLabel()->text(),
             QDir::toNativeSeparators(folder->filePath("Stitched_Cap_0001-0003.plc")));
    QVERIFY(dlg.StartButton()->isEnabled());
    // Saves a screenshot to the temp folder; nothing checks it.
    dlg.grab().save(QDir::temp().filePath("qv_stitch_dialog.png"));

    Click(dlg.StitchList(), 0);  // deselecting the first file deselects the rest
    QCOMPARE(Selected(dlg.StitchList()), (QList<bool>{false, false}));
    QCOMPARE(dlg.OutputLabel()->text(), QString());
    QVERIFY(!dlg.StartButton()->isEnabled());

    // Other_0002 has no later Other file, so there is nothing to stitch.
    Click(dlg.BaseList(), 3);  // another series: nothing follows it
    QCOMPARE(dlg.StitchList()->count(), 0);
    QVERIFY(!dlg.StartButton()->isEnabled());

    // "Select Record File Folder" lists the chosen folder.
    QTemporaryDir other;
    Write(other.filePath("Run_0001.plc"), "a");
    Write(other.filePath("Run_0002.plc"), "b");
    QString title;
    // The hook replaces the folder chooser and records the title it was given.
    dlg.browseFolder = [&](const QString& t, const QString&) {
      title = t;
      return other.path();
    };
    QTest::mouseClick(dlg.FolderButton(), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Select Record Folder"));
    QCOMPARE(Texts(dlg.BaseList()), (QStringList{"Run_0001.plc", "Run_0002.plc"}));
    QCOMPARE(dlg.OutputLabel()->text(),
             QDir::toNativeSeparators(other.filePath("Stitched_Run_0001-0002.plc")));
  }

  void runReportsAndCloses() {
    // With no preselection, the expected output and contents show that Cap_0001 is used as the
    // base.
    CStitchFileDlg dlg(folder->path().toStdString(), "");
    QStringList boxes;
    dlg.showMessage = [&](const QString& t) { boxes << t; };
    dlg.show();
    Click(dlg.StitchList(), 1);
    QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
    // The one-second timer polls the worker; the controls stay disabled while it runs.
    QVERIFY(dlg.Timer().isActive());
    QCOMPARE(dlg.Timer().interval(), 1000);
    QVERIFY(!dlg.StartButton()->isEnabled());
    QVERIFY(!dlg.BaseList()->isEnabled());
    QVERIFY(!dlg.FolderButton()->isEnabled());
    QTRY_VERIFY(dlg.Model().finished.load());
    // OnTimer is called directly so the report comes without waiting for the next tick.
    dlg.OnTimer();
    QCOMPARE(boxes, QStringList{"Stitch Files Completed."});
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    // The output must equal the three inputs joined byte for byte, in series order.
    QCOMPARE(Read(folder->filePath("Stitched_Cap_0001-0003.plc")),
             Read(folder->filePath("Cap_0001.plc")) + Read(folder->filePath("Cap_0002.plc")) +
                 Read(folder->filePath("Cap_0003.plc")));
  }

  // Each input is grown to 1 GiB, so the copy is still running when close() is called.
  void closingDuringARunAbortsAndWaits() {
    // Large sparse inputs: the run is still going when the dialog closes.
    for (const char* n : {"Cap_0001.plc", "Cap_0002.plc"})
      std::filesystem::resize_file(folder->filePath(n).toStdString(), 1ull << 30);
    CStitchFileDlg dlg(folder->path().toStdString(), "");
    QStringList boxes;
    dlg.showMessage = [&](const QString& t) { boxes << t; };
    dlg.show();
    QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
    // close() must abort and wait: the worker has stopped, the run is marked failed and no message
    // box appears.
    dlg.close();
    QVERIFY(!dlg.Model().workerRunning.load());
    QVERIFY(dlg.Model().failed.load());
    QVERIFY(!dlg.isVisible());
    QVERIFY(boxes.isEmpty());
    // Nothing partial under the output's name, and no .part left behind.
    QVERIFY(!std::filesystem::exists(folder->filePath("Stitched_Cap_0001-0002.plc").toStdString()));
    QVERIFY(!std::filesystem::exists(folder->filePath("Stitched_Cap_0001-0002.plc.part").toStdString()));
  }

  void mainFrameOpensItWithTheDocument() {
    qv::AppSettings settings;
    settings.columns = qv::GetDefaultColumnTable();
    settings.recordFileFolder = folder->path().toStdString();
    CRecentFileList recent;
    // A real capture as the document, second of its series.
    qv::sim::CSimSession session(qv::sim::MakeScenario("negotiate", 3), qv::sim::GeneratorConfig{});
    qv::sim::RecordResult result;
    std::string error;
    QVERIFY(qv::sim::WriteScenarioRecord(folder->filePath("Cap_0002.plc").toStdString(), session, {}, result,
                                         error));
    CMainFrame frame(settings, recent);
    QAction* stitch = frame.Action(qv::cmd::kStitchRecordFiles);
    frame.UpdateCommandStates();
    // Stitch stays disabled until a document with a record file is open.
    QVERIFY(!stitch->isEnabled());  // no record file yet
    QVERIFY(frame.OpenDocumentFile(folder->filePath("Cap_0002.plc")));
    frame.UpdateCommandStates();
    QVERIFY(stitch->isEnabled());
    QStringList base, following;
    // The hook receives the dialog, so the test reads its lists from it.
    frame.execStitchRecordFiles = [&](CStitchFileDlg& dlg) {
      base = QStringList{dlg.BaseList()->currentItem()->text()};
      following = Texts(dlg.StitchList());
    };
    stitch->trigger();
    // The open document is the base; only Cap_0003 follows it, since Cap_0001 comes earlier in the
    // series.
    QCOMPARE(base, QStringList{"Cap_0002.plc"});
    QCOMPARE(following, QStringList{"Cap_0003.plc"});
  }

 private:
  std::unique_ptr<QTemporaryDir> folder;  // a fresh one per test
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CStitchFileDlgTest)
#include "dialogs_stitch_test.moc"
