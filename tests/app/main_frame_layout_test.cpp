// The window's layout as a user meets it, on real widgets: with the Graph pane shown the message list shows
// enough rows and the detail panes their texts at the usual window sizes; the control strip never collapses
// and a collapsed height is never stored; stored sizes from a real settings file are brought onto the
// screen, extreme ones included.
//
// With QV_SCREENSHOT_DIR set, each size's window is also saved there as a PNG (the README's pictures).
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/pl_app.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/pd/ctrl_readouts.h"
#include "core/pd/pd_columns.h"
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

void SaveScreenshot(QWidget& window, const QString& name) {
  const QByteArray dir = qgetenv("QV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QVERIFY(window.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name));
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

  // Default sizes for each window size: list rows, a tree that shows its lines whole, a field list whose
  // titles are not clipped, a strip at least its minimum, and a list without an empty band at the right.
  // A window too low for the graph and a list of a few rows starts with the graph hidden.
  void defaultLayoutIsUsable_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<int>("minRows");
    QTest::newRow("1200x700") << QSize(1200, 700) << true << 8;
    QTest::newRow("1600x1000") << QSize(1600, 1000) << true << 15;
    QTest::newRow("800x500") << QSize(800, 500) << false << 8;
  }
  void defaultLayoutIsUsable() {
    QFETCH(QSize, window);
    QFETCH(bool, graph);
    QFETCH(int, minRows);
    qv::AppSettings settings;
    settings.columns = qv::GetDefaultColumnTable();
    settings.recordFileFolder = dir.path().toStdString();
    settings.launchDriverInstaller = false;
    settings.layout.windowWidth = window.width();
    settings.layout.windowHeight = window.height();
    CRecentFileList recent;
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CPLLogView& list = *frame.LogView();
    list.SelectPacketIndex(0);
    QTest::qWait(10);
    SaveScreenshot(frame, QStringLiteral("layout-%1x%2.png").arg(window.width()).arg(window.height()));
    QCOMPARE(frame.size(), window);
    QCOMPARE(frame.GraphPane()->isVisible(), graph);
    if (graph)
      QVERIFY2(frame.GraphPane()->height() >= 200, qPrintable(QString::number(frame.GraphPane()->height())));
    const int rows = VisibleListRows(list);
    QVERIFY2(rows >= minRows, qPrintable(QStringLiteral("%1 rows").arg(rows)));
    QVERIFY(list.horizontalHeader()->length() >= list.viewport()->width());

    const CPDPacketTreeView& tree = *frame.TreeView();
    QTreeWidgetItem* header = TreeLine(tree, QStringLiteral("Message Header="));
    QVERIFY(header != nullptr);
    const QRect line = tree.visualItemRect(header);
    QVERIFY2(line.height() > 0 && line.bottom() <= tree.viewport()->height(), "the header line is not in view");
    const int textRight = line.left() + tree.fontMetrics().horizontalAdvance(header->text(0));
    QVERIFY2(textRight <= tree.viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(textRight).arg(tree.viewport()->width())));
    QVERIFY(tree.viewport()->height() >= 4 * tree.fontMetrics().height());

    const QHeaderView* fieldTitles = frame.FieldView()->header();
    for (int c = 0; c < fieldTitles->count(); ++c)
      QVERIFY2(fieldTitles->sectionSize(c) >= fieldTitles->sectionSizeHint(c), qPrintable(QString::number(c)));
    QVERIFY(frame.CtrlView()->height() >= qv::kCtrlMinHeight);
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
      QVERIFY2(strip >= qv::kCtrlMinHeight && strip <= qv::kCtrlMaxHeight, qPrintable(QString::number(strip)));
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
