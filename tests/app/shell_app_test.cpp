// The application object on a real settings file: a record file named on the command line opens, and the
// window layout, the list font, the view switches and the recently-used list come back after a restart.
#include <QApplication>
#include <QImage>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "app/shell/main_frame.h"
#include "app/shell/pl_app.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/session/command_ids.h"
#include "core/settings/layout_block.h"
#include "core/sim/sim_scenario.h"
#include "offscreen_screen.h"
#include "qtsettings/qt_settings_backend.h"

namespace {

// Records the simulator's "negotiate" scenario with seed 11, the default generator settings and
// default record limits into `path`. It returns true only when the write succeeds and at least one
// message went into the file, so `init` fails a test before any window opens on an empty capture.
bool WriteNegotiateCapture(const QString& path) {
  qv::sim::CSimSession session(qv::sim::MakeScenario("negotiate", 11), qv::sim::GeneratorConfig{});
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path.toStdString(), session, {}, result, error) && result.messages > 0;
}

}  // namespace

class CShellAppTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The default record folder is made under the documents folder: keep it in the scratch folder.
    QVERIFY(home.isValid());
    // Both variables are set before any application object exists, so every profile and default
    // folder the tests create lands under `home` and not in the real user's folders.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  }

  // Runs before each test slot: a new scratch folder means each test starts with no `profile.ini`
  // and its own freshly written `start.plc`.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ini = dir->filePath(QStringLiteral("profile.ini"));
    capture = dir->filePath(QStringLiteral("start.plc"));
    QVERIFY(WriteNegotiateCapture(capture));
  }

  void commandLineFileOpens() {
    CPLApp app(ini);
    QVERIFY(app.InitInstance({capture}));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->Document().store.PacketCount() > 0);
    // Every packet in the opened file shows as one row of the log list.
    QCOMPARE(frame->LogView()->RowCount(), static_cast<int>(frame->Document().store.PacketCount()));
    QCOMPARE(frame->ShownTitle(), QStringLiteral("start.plc - Quorvane App"));
    // The window carries the application icon: the theme's once installed, else the built-in one.
    QVERIFY(!frame->windowIcon().isNull());
    // Besides the window icon, the built-in icon resource itself must load at 128 by 128 pixels.
    QCOMPARE(QImage(QStringLiteral(":/icons/quorvane-128.png")).size(), QSize(128, 128));
    QCOMPARE(app.ExitInstance(0), 0);
  }

  void furtherFilesOpenInWindowsOfTheirOwn() {
    CPLApp app(ini);
    QList<QStringList> started;
    // Replaces the launch of a new process with a recorder, so the test sees the arguments each
    // extra window would get without starting one. `second` and `third` are never written; only
    // those arguments are checked.
    app.startWindow = [&started](const QStringList& arguments) {
      started << arguments;
      return true;
    };
    const QString second = dir->filePath(QStringLiteral("second.plc"));
    const QString third = dir->filePath(QStringLiteral("third.sr"));
    QVERIFY(app.InitInstance({capture, second, third}));
    QVERIFY(app.MainFrame()->Document().store.PacketCount() > 0);
    QCOMPARE(started.size(), 2);
    // Each further file goes to its own window with `--settings` and the same profile, so every
    // window shares one settings file; only the first file opens here.
    QCOMPARE(started[0], (QStringList{QStringLiteral("--settings"), ini, second}));
    QCOMPARE(started[1], (QStringList{QStringLiteral("--settings"), ini, third}));
    QCOMPARE(app.ExitInstance(0), 0);
  }

  void usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")};
  }

  void usageErrors() {
    QFETCH(QStringList, arguments);
    CPLApp app(ini);
    QString error;
    // A rejected command line makes `InitInstance` return false with a message and create no main
    // frame.
    QVERIFY(!app.InitInstance(arguments, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(app.MainFrame() == nullptr);
  }

  // The inner scope runs a whole session that changes the layout, font, a switch and the recent
  // list, then ends with `ExitInstance`. The second application reads the same `ini` and must
  // restore each of them.
  void settingsSurviveRestart() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(17);
    {
      CPLApp app(ini);
      QVERIFY(app.InitInstance({}));
      CMainFrame* frame = app.MainFrame();
      QVERIFY(QTest::qWaitForWindowExposed(frame));
      QCOMPARE(frame->size(), QSize(1200, 700));
      // The stored defaults (100 and 100) are too small to read: the list and the tree open larger.
      QVERIFY(frame->MainSplitter()->sizes().at(1) > 100);
      QVERIFY(frame->DetailSplitter()->sizes().at(0) > 100);

      frame->resize(1000, 900);
      // The short wait lets the resize be processed before the splitter sizes are read.
      QTest::qWait(20);
      QList<int> rows = frame->MainSplitter()->sizes();
      // Moves the difference into row 2 so the total is unchanged: with rows {120, 400, 180}, row
      // 2 becomes 180 + 140 = 320 and row 1 becomes 260.
      rows[2] += rows[1] - 260;
      rows[1] = 260;
      frame->MainSplitter()->setSizes(rows);
      QList<int> columns = frame->DetailSplitter()->sizes();
      columns[1] += columns[0] - 300;
      columns[0] = 300;
      frame->DetailSplitter()->setSizes(columns);
      // Stands in for the font dialog: it hands back the 17 px font and reports the choice as
      // accepted.
      frame->chooseFont = [&font](QFont& f) {
        f = font;
        return true;
      };
      frame->Action(qv::cmd::kListFontSettings)->trigger();
      QCOMPARE(frame->TreeView()->font().pixelSize(), 17);
      // Toggled once here; after the restart both the setting and the menu check are expected to
      // be off.
      frame->Action(qv::cmd::kGraphAutoScroll)->trigger();
      // Opening the capture puts it in the recently-used list; the next start does not reopen it,
      // so the title reads Untitled.
      QVERIFY(frame->OpenDocumentFile(capture));
      frame->close();
      QCOMPARE(app.ExitInstance(0), 0);
    }
    CPLApp app(ini);
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(frame->size(), QSize(1000, 900));
    QCOMPARE(frame->MainSplitter()->sizes().at(1), 260);
    QCOMPARE(frame->DetailSplitter()->sizes().at(0), 300);
    QCOMPARE(frame->LogView()->font().pixelSize(), 17);
    QCOMPARE(frame->LogView()->font().family(), font.family());
    QVERIFY(!app.settings.graphAutoScroll);
    QVERIFY(!frame->Action(qv::cmd::kGraphAutoScroll)->isChecked());
    QCOMPARE(app.RecentFiles().Files(), QStringList{capture});
    QCOMPARE(frame->Action(qv::cmd::kRecentFile1)->text(), QStringLiteral("&1 ") + capture);
    QCOMPARE(frame->ShownTitle(), QStringLiteral("Untitled - Quorvane App"));
  }

  void damagedLayoutFallsBackToDefaults() {
    {
      // Writes a layout block one byte too short straight into the profile, under the key the
      // application reads, before any application object exists.
      CQtSettingsBackend backend(ini);
      qv::LayoutBlock block;
      block.windowWidth = 640;
      std::vector<uint8_t> bytes = block.ToBytes();
      bytes.pop_back();  // 119 bytes
      backend.WriteBinary("QuorvexAppSettings", bytes);
      // The flush puts the block on disk before the application opens the same file.
      QVERIFY(backend.Flush());
    }
    CPLApp app(ini);
    QVERIFY(app.InitInstance({}));
    QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
    // The damaged block is ignored as a whole: the window takes the 1200 by 700 default, not the
    // 640 width stored in it.
    QCOMPARE(app.MainFrame()->size(), QSize(1200, 700));
  }

 private:
  QTemporaryDir home;
  // Made anew by `init` for each test, while `home` lives for the whole run.
  std::unique_ptr<QTemporaryDir> dir;
  QString ini;
  QString capture;
};

int main(int argc, char** argv) {
  qv::test::UseOffscreenScreen(1920, 1200);  // room for the stored window sizes
  QApplication app(argc, argv);
  CShellAppTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "shell_app_test.moc"
