// The window's layout as a user meets it, on real widgets: with the Graph pane shown the message list shows
// enough rows and the detail panes their texts at the usual window sizes; the control strip never collapses
// and a collapsed height is never stored; stored sizes from a real settings file are brought onto the
// screen, extreme ones included.
//
// With QV_SCREENSHOT_DIR set, the README's pictures are saved there.
#include <QApplication>
#include <QCommandLinkButton>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

#include "app/shell/main_frame.h"
#include "app/shell/pl_app.h"
#include "app/views/empty_window_hint.h"
#include "app/views/graph_view.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/pd/ctrl_readouts.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "offscreen_screen.h"
#include "qtsettings/qt_settings_backend.h"
#include "sim_capture.h"

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;

int VisibleListRows(const CPLLogView& list) {
  return list.viewport()->height() / list.verticalHeader()->defaultSectionSize();
}

// The tree line starting with `prefix`, or null.
QTreeWidgetItem* TreeLine(const QTreeWidget& tree, const QString& prefix) {
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
    if ((*it)->text(0).startsWith(prefix)) return *it;
  return nullptr;
}

qv::AppSettings WindowSettings(const QString& recordFolder, QSize window = {1200, 700}) {
  qv::AppSettings settings;
  settings.columns = qv::GetDefaultColumnTable();
  settings.recordFileFolder = recordFolder.toStdString();
  settings.recordDoNotAskAgain = true;
  settings.launchDriverInstaller = false;
  settings.layout.windowWidth = window.width();
  settings.layout.windowHeight = window.height();
  return settings;
}

}  // namespace

class CMainFrameLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    // The default record folder is made under the documents folder: keep it in the scratch folder.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    capture = QString::fromStdString(qv::test::WriteLiveCapture(dir.path()));
    QVERIFY(!capture.isEmpty());
  }

  // Default sizes for each window size: list rows, a graph plot whose buttons can be worked (full-size ones
  // where the window has room), a tree that shows its lines whole, a field list whose titles are not
  // clipped, a strip at least its minimum, and a list without an empty band at the right. A window too low
  // for the graph and a list of a few rows starts with the graph hidden (minPlot 0). At 1200 x 700 the
  // graph's three areas get 80 pixels each; the list gives way to four rows and the detail row to three tree
  // lines.
  void defaultLayoutIsUsable_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("minPlot");
    QTest::addColumn<int>("minRows");
    QTest::addColumn<int>("treeLines");
    QTest::newRow("1200x700") << QSize(1200, 700) << 3 * qv::CGraphModel::kMinAreaHeight << 4 << 3;
    QTest::newRow("1600x1000") << QSize(1600, 1000) << qv::CGraphModel::kFullButtonPlotHeight << 15 << 4;
    QTest::newRow("1920x1200") << QSize(1920, 1200) << qv::CGraphModel::kFullButtonPlotHeight << 15 << 6;
    QTest::newRow("800x500") << QSize(800, 500) << 0 << 8 << 4;
  }
  void defaultLayoutIsUsable() {
    QFETCH(QSize, window);
    QFETCH(int, minPlot);
    QFETCH(int, minRows);
    QFETCH(int, treeLines);
    const bool graph = minPlot > 0;
    qv::AppSettings settings = WindowSettings(dir.path(), window);
    CRecentFileList recent;
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CPLLogView& list = *frame.LogView();
    list.SelectPacketIndex(0);
    QTest::qWait(10);
    QCOMPARE(frame.size(), window);
    QCOMPARE(frame.GraphPane()->isVisible(), graph);
    if (graph) {
      const qv::CGraphModel& plot = frame.GraphView()->Model();
      QVERIFY2(plot.PlotHeight() >= minPlot, qPrintable(QStringLiteral("plot %1").arg(plot.PlotHeight())));
      QVERIFY(plot.AreaHeight() >= qv::CGraphModel::kMinAreaHeight);
      QCOMPARE(plot.ButtonHeight() == 32, minPlot >= qv::CGraphModel::kFullButtonPlotHeight);
    }
    const int rows = VisibleListRows(list);
    QVERIFY2(rows >= minRows, qPrintable(QStringLiteral("%1 rows").arg(rows)));
    QVERIFY(list.horizontalHeader()->length() >= list.viewport()->width());

    // The header and data object lines of the tree show whole.
    const CPDPacketTreeView& tree = *frame.TreeView();
    for (const QString& prefix : {QStringLiteral("Message Header="), QStringLiteral("Data Object [1]")}) {
      QTreeWidgetItem* item = TreeLine(tree, prefix);
      QVERIFY2(item != nullptr, qPrintable(prefix));
      const QRect line = tree.visualItemRect(item);
      QVERIFY2(line.height() > 0 && line.bottom() <= tree.viewport()->height(), qPrintable(prefix));
      const int textRight = line.left() + tree.fontMetrics().horizontalAdvance(item->text(0));
      QVERIFY2(
          textRight <= tree.viewport()->width(),
          qPrintable(QStringLiteral("%1: %2 > %3").arg(prefix).arg(textRight).arg(tree.viewport()->width())));
    }
    const int lineHeight = tree.visualItemRect(tree.topLevelItem(0)).height();
    QVERIFY2(tree.viewport()->height() >= treeLines * lineHeight,
             qPrintable(QStringLiteral("%1 < %2 lines").arg(tree.viewport()->height()).arg(treeLines)));

    const QHeaderView* fieldTitles = frame.FieldView()->header();
    for (int c = 0; c < fieldTitles->count(); ++c)
      QVERIFY2(fieldTitles->sectionSize(c) >= fieldTitles->sectionSizeHint(c),
               qPrintable(QString::number(c)));
    QVERIFY(frame.CtrlView()->height() >= qv::kCtrlMinHeight);
  }

  // Pane sizes left in a small window are shares of it: restored into a larger one (a window manager or a
  // maximized start) the panes grow with it (beside the graph the small window had no room for), none stays
  // a couple of rows high.
  void storedPaneSizesScaleToTheWindow() {
    CRecentFileList recent;
    qv::AppSettings settings = WindowSettings(dir.path(), QSize(800, 500));
    int savedList = 0, savedTree = 0;
    {
      CMainFrame frame(settings, recent);
      QVERIFY(frame.OpenDocumentFile(capture));
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      savedList = frame.MainSplitter()->sizes().at(1);
      savedTree = frame.DetailSplitter()->sizes().at(0);
      frame.close();
    }
    QCOMPARE(settings.layout.windowHeight, 500);
    QCOMPARE(settings.layout.listRowHeight, savedList);
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    frame.resize(1600, 1000);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.LogView()->SelectPacketIndex(0);
    QTest::qWait(10);
    const int list = frame.MainSplitter()->sizes().at(1);
    QVERIFY2(list > savedList, qPrintable(QStringLiteral("list %1 from %2").arg(list).arg(savedList)));
    QVERIFY(VisibleListRows(*frame.LogView()) >= 15);
    const CPDPacketTreeView& tree = *frame.TreeView();
    const int lineHeight = tree.visualItemRect(tree.topLevelItem(0)).height();
    QVERIFY2(tree.viewport()->height() >= 4 * lineHeight,
             qPrintable(QStringLiteral("tree %1, line %2").arg(tree.viewport()->height()).arg(lineHeight)));
    const int treeWidth = frame.DetailSplitter()->sizes().at(0);
    QVERIFY2(treeWidth >= savedTree * 3 / 2,
             qPrintable(QStringLiteral("tree %1 from %2").arg(treeWidth).arg(savedTree)));
  }

  // The empty window's three ways in, each doing what it says; the hint goes once the document has content
  // and comes back with an empty document.
  void emptyWindowHintLeadsIn() {
    QTemporaryDir records;
    qv::AppSettings settings = WindowSettings(records.path());
    CRecentFileList recent;
    CMainFrame frame(settings, recent);
    QStringList messages;
    QString installer;
    frame.showMessage = [&](const QString& text) { messages << text; };
    frame.startProgram = [&](const QString& program, const QStringList&, const QString&) {
      installer = program;
      return true;
    };
    frame.chooseFile = [this](bool forSave, const QString&) { return forSave ? QString() : capture; };
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CEmptyWindowHint* hint = frame.EmptyHint();
    QVERIFY(hint->isVisible());
    QVERIFY(frame.centralWidget()->geometry().contains(hint->geometry()));
    QVERIFY(hint->geometry().top() >= frame.LogView()->mapTo(&frame, QPoint(0, 0)).y());  // below the strip
    QVERIFY2(
        hint->height() >= hint->heightForWidth(hint->width()),  // every description whole
        qPrintable(QStringLiteral("%1 < %2").arg(hint->height()).arg(hint->heightForWidth(hint->width()))));
    for (QWidget* button : {hint->OpenButton(), hint->ProbeButton(), hint->SimulateButton()})
      QVERIFY(button->isVisible() && button->isEnabled());

    // No probe: the probe's way in offers the device access (the installer, or why it cannot start).
    QTest::mouseClick(hint->ProbeButton(), Qt::LeftButton);
    QVERIFY2(!installer.isEmpty() || (messages.size() == 1 && messages[0].startsWith("Driver Installer")),
             qPrintable(messages.join('|')));

    QTest::mouseClick(hint->OpenButton(), Qt::LeftButton);
    QVERIFY(frame.Document().store.PacketCount() > 0);
    QVERIFY(!hint->isVisible());
    frame.Action(qv::cmd::kFileNew)->trigger();
    QVERIFY(hint->isVisible());

    // The simulated probe: found at once, and a capture runs into the record folder.
    QTest::mouseClick(hint->SimulateButton(), Qt::LeftButton);
    QVERIFY(frame.Capture() != nullptr);
    QVERIFY(frame.CaptureActive());
    QVERIFY(!hint->isVisible());
    QVERIFY(QFile::exists(records.filePath(QStringLiteral("PDCapture.plc"))));
    QTRY_VERIFY_WITH_TIMEOUT((frame.OnTimer(), frame.Document().store.SampleCount() > 0), 10000);
    frame.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!frame.Capture()->thread.capturing.load(), 10000);
    frame.OnTimer();
    QVERIFY(!hint->isVisible());  // what was recorded is shown

    // Clear outside a capture is an empty document: the hint is back, now with the connected probe.
    frame.Action(qv::cmd::kClear)->trigger();
    QCOMPARE(frame.Document().store.SampleCount(), int64_t{0});
    QVERIFY(hint->isVisible());
    QVERIFY(!hint->SimulateButton()->isVisible());
    QTest::mouseClick(hint->ProbeButton(), Qt::LeftButton);
    QVERIFY(frame.CaptureActive());
    QVERIFY(!hint->isVisible());
  }

  // With QV_SCREENSHOT_DIR=folder: the README's pictures — the empty window, a real capture at three window
  // sizes, and a simulated live capture.
  void screenshots() {
    const QString out = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (out.isEmpty()) QSKIP("QV_SCREENSHOT_DIR not set");
    QTemporaryDir records;
    CRecentFileList recent;
    {
      qv::AppSettings settings = WindowSettings(records.path());
      CMainFrame frame(settings, recent);
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      QVERIFY(frame.grab().save(out + "/screenshot-empty.png"));
    }
    const QString real = QStringLiteral(QV_SHARED_DIR "/captures/apple_power_brick.plc");
    for (const QSize& size : {QSize(1200, 700), QSize(1600, 1000), QSize(800, 500)}) {
      if (!QFileInfo::exists(real)) break;
      qv::AppSettings settings = WindowSettings(records.path(), size);
      CMainFrame frame(settings, recent);
      QVERIFY(frame.OpenDocumentFile(real));
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      frame.LogView()->SelectPacketIndex(4);
      QTest::qWait(20);
      QVERIFY(frame.grab().save(
          out + QStringLiteral("/screenshot-%1x%2.png").arg(size.width()).arg(size.height())));
    }
    qv::AppSettings settings = WindowSettings(records.path());
    CMainFrame frame(settings, recent);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.UseSimulatedProbe();
    QVERIFY(frame.CaptureActive());
    for (int tick = 0; tick < 6; ++tick) {
      QTest::qWait(1000);
      frame.OnTimer();
    }
    QVERIFY(frame.Document().store.PacketCount() > 0);
    QVERIFY(frame.grab().save(out + "/screenshot-live.png"));
    frame.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!frame.Capture()->thread.capturing.load(), 10000);
  }

  // Stored sizes from a settings file, extreme ones included: the window opens on the screen, the strip at
  // a readable height; squeezing the window and showing the graph again never collapses the strip, and
  // what is stored at exit is a height the strip can be read at.
  void storedSizesAreBounded_data() {
    QTest::addColumn<int>("ctrlHeight");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("listHeight");
    QTest::addColumn<int>("treeWidth");
    QTest::newRow("collapsed strip") << 15 << QSize(1200, 700) << 100 << 100;
    QTest::newRow("automatic") << 0 << QSize(1200, 700) << 100 << 100;
    QTest::newRow("kept") << 150 << QSize(1300, 1000) << 300 << 320;
    QTest::newRow("huge") << 100000 << QSize(100000, 100000) << INT_MAX << INT_MAX;
    QTest::newRow("INT_MIN") << INT_MIN << QSize(INT_MIN, INT_MIN) << INT_MIN << INT_MIN;
    QTest::newRow("negative") << -3 << QSize(-1, 0) << -50 << -1;
  }
  void storedSizesAreBounded() {
    QFETCH(int, ctrlHeight);
    QFETCH(QSize, window);
    QFETCH(int, listHeight);
    QFETCH(int, treeWidth);
    QTemporaryDir scratch;
    const QString ini = scratch.filePath(QStringLiteral("profile.ini"));
    {
      CQtSettingsBackend backend(ini);
      qv::AppSettings stored;
      stored.ctrlViewHeight = ctrlHeight;
      stored.layout.windowWidth = window.width();
      stored.layout.windowHeight = window.height();
      stored.layout.listRowHeight = listHeight;
      stored.layout.treeColumnWidth = treeWidth;
      stored.launchDriverInstaller = false;
      QVERIFY(stored.Save(backend));
      QVERIFY(backend.Flush());
    }
    {
      CPLApp app(ini);
      QVERIFY(app.InitInstance({}));
      CMainFrame* frame = app.MainFrame();
      QVERIFY(QTest::qWaitForWindowExposed(frame));
      const QRect screen = frame->screen()->availableGeometry();
      QVERIFY(frame->width() >= 1 && frame->width() <= screen.width());
      QVERIFY(frame->height() >= 1 && frame->height() <= screen.height());
      const int strip = frame->CtrlView()->height();
      QVERIFY2(strip >= qv::kCtrlMinHeight && strip <= qv::kCtrlMaxHeight,
               qPrintable(QString::number(strip)));
      if (ctrlHeight == 150) {
        // A readable stored layout comes back as it was left.
        QCOMPARE(frame->size(), window);
        QCOMPARE(strip, 150);
        QCOMPARE(frame->MainSplitter()->sizes().at(1), listHeight);
        QCOMPARE(frame->DetailSplitter()->sizes().at(0), treeWidth);
      }
      for (int size : frame->MainSplitter()->sizes()) QVERIFY(size >= 0 && size <= screen.height());
      for (int size : frame->DetailSplitter()->sizes()) QVERIFY(size >= 0 && size <= screen.width());

      // The reported ways to collapse the strip: a small window, then the graph hidden and shown again
      // after the list was enlarged.
      frame->resize(400, 300);
      QTest::qWait(20);
      QVERIFY(frame->CtrlView()->height() >= qv::kCtrlMinHeight);
      frame->Action(qv::cmd::kShowGraph)->trigger();
      QList<int> rows = frame->MainSplitter()->sizes();
      rows[1] += rows[0];
      rows[0] = 0;
      frame->MainSplitter()->setSizes(rows);
      frame->Action(qv::cmd::kShowGraph)->trigger();
      QTest::qWait(20);
      QVERIFY2(frame->CtrlView()->height() >= qv::kCtrlMinHeight,
               qPrintable(QString::number(frame->CtrlView()->height())));
      frame->close();
      QCOMPARE(app.ExitInstance(0), 0);
    }
    CQtSettingsBackend backend(ini);
    qv::AppSettings saved;
    saved.Load(backend, qv::GetDefaultColumnTable());
    QVERIFY2(saved.ctrlViewHeight >= qv::kCtrlMinHeight && saved.ctrlViewHeight <= qv::kCtrlMaxHeight,
             qPrintable(QString::number(saved.ctrlViewHeight)));
    QVERIFY(saved.layout.windowWidth >= 1 && saved.layout.windowWidth <= kScreenWidth);
    QVERIFY(saved.layout.windowHeight >= 1 && saved.layout.windowHeight <= kScreenHeight);
  }

 private:
  QTemporaryDir dir;
  QString capture;
};

int main(int argc, char** argv) {
  qv::test::UseOffscreenScreen(kScreenWidth, kScreenHeight);
  QApplication app(argc, argv);
  CMainFrameLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_frame_layout_test.moc"
