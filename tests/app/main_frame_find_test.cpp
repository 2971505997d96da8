// The window's find, display filter and column commands on a real capture, real widgets and a real settings
// file: "Disable Display Filters" before any filter dialog, a filter that lists only the erroneous messages,
// a text search stepped with the dialog, F3 and Shift+F3 and drawn in the list, and the column dialog from
// the menu and from the list's context menu.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "app/dialogs/log_view_cfg_dlg.h"
#include "app/dialogs/packet_find_dlg.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/pl_log_view.h"
#include "core/pd/pd_columns.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"
#include "core/tools/find_criteria.h"
#include "qtsettings/qt_settings_backend.h"

using namespace qv::cmd;

namespace {

// Two seconds of the stress traffic: every ordered set, invalid messages among them.
bool WriteStressCapture(const QString& path) {
  qv::sim::RecordLimits limits;
  limits.durationUs = 2000000;
  qv::sim::RecordResult result;
  std::string error;
  return qv::sim::WriteScenarioRecord(path.toStdString(), "stress", 5, limits, result, error) &&
         result.messages > 0;
}

bool IsError(const CCCPacket& p) { return qv::IsInvalidPacket(p) || qv::IsCrcError(p); }

// Whether a row of the list shows the find colour (the hit's column, or the search text behind it).
bool RowHasGreen(CPLLogView& view, int row) {
  view.EnsureRowVisible(row);
  const QImage image = view.viewport()->grab().toImage();
  const int top = view.rowViewportPosition(row);
  for (int y = top; y < top + view.rowHeight(row) && y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == QColor(0, 255, 0)) return true;
  return false;
}

}  // namespace

class CMainFrameFindTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    capture = dir.filePath(QStringLiteral("stress.plc"));
    QVERIFY(WriteStressCapture(capture));
  }

  void init() {
    ini = dir.filePath(QStringLiteral("profile.ini"));
    QFile::remove(ini);
    CQtSettingsBackend backend(ini);
    settings = qv::AppSettings{};
    settings.Load(backend, qv::GetDefaultColumnTable());
  }

  void commandsEnabledWithToolbarButtons() {
    CMainFrame frame(settings, recent);
    for (int id :
         {kFind, kFindPrev, kFindNext, kDisplayFilterSettings, kDisableDisplayFilters, kColumnSettings})
      QVERIFY2(frame.Action(id)->isEnabled(), qPrintable(frame.Action(id)->text()));
    const QList<QAction*> buttons = frame.StandardToolBar()->actions();
    for (int id : {kFind, kFindPrev, kFindNext, kDisplayFilterSettings, kDisableDisplayFilters})
      QVERIFY(buttons.contains(frame.Action(id)));
  }

  void disableDisplayFiltersBeforeAnyFilterDialog() {
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    const int all = static_cast<int>(frame.Document().store.PacketCount());
    QCOMPARE(frame.LogView()->RowCount(), all);
    QVERIFY(frame.Action(kDisableDisplayFilters)->isChecked());
    // The first use switches a filter on that has never been edited: it passes every message.
    frame.Action(kDisableDisplayFilters)->trigger();
    QVERIFY(frame.DisplayFiltersOn());
    QVERIFY(!frame.Action(kDisableDisplayFilters)->isChecked());
    QCOMPARE(frame.LogView()->RowCount(), all);
    frame.Action(kDisableDisplayFilters)->trigger();
    QVERIFY(!frame.DisplayFiltersOn());
    QCOMPARE(frame.LogView()->RowCount(), all);
  }

  void filterShowsOnlyErrorsThenDisableShowsAll() {
    CMainFrame frame(settings, recent);
    QVERIFY(frame.OpenDocumentFile(capture));
    const CCaptureStore& store = frame.Document().store;
    int errors = 0;
    for (int64_t i = 0; i < store.PacketCount(); ++i) errors += IsError(*store.PacketAt(i)) ? 1 : 0;
    QVERIFY(errors > 0);
    // An erroneous message is selected: it stays selected through the refills.
    const CCCPacket* chosen = nullptr;
    for (int64_t i = store.PacketCount() - 1; i >= 0 && chosen == nullptr; --i)
      if (IsError(*store.PacketAt(i))) chosen = store.PacketAt(i);
    QVERIFY(frame.LogView()->SelectPacket(chosen));

    QString caption;
    frame.execFindDialog = [&caption](CPacketFindDlg& dlg) {
      caption = dlg.windowTitle();
      dlg.show();
      dlg.CheckBox("No Errors")->click();  // every other box is checked already
      dlg.OkButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    frame.Action(kDisplayFilterSettings)->trigger();
    QCOMPARE(caption, QStringLiteral("Display Filter Settings"));
    QVERIFY(frame.DisplayFiltersOn());
    QVERIFY(!frame.Action(kDisableDisplayFilters)->isChecked());
    QCOMPARE(frame.LogView()->RowCount(), errors);
    for (int r = 0; r < frame.LogView()->RowCount(); ++r) QVERIFY(IsError(*frame.LogView()->PacketAtRow(r)));
    // The status line says how many the filter lets through, at once and after the next tick.
    const QString displayed = QStringLiteral("Displayed %1 of %2 PD messages, %3 VBUS samples")
                                  .arg(errors)
                                  .arg(store.PacketCount())
                                  .arg(store.SampleCount());
    QCOMPARE(frame.StatusText(), displayed);
    frame.OnTimer();
    QCOMPARE(frame.StatusText(), displayed);
    QCOMPARE(frame.FilterCriteria().statistics, &store.Statistics());
    QCOMPARE(frame.LogView()->SelectedPacket(), chosen);

    frame.Action(kDisableDisplayFilters)->trigger();
    QCOMPARE(frame.LogView()->RowCount(), static_cast<int>(store.PacketCount()));
    QCOMPARE(frame.LogView()->SelectedPacket(), chosen);
    QVERIFY2(frame.StatusText().startsWith(QStringLiteral("%1 PD messages").arg(store.PacketCount())),
             qPrintable(frame.StatusText()));
    // On again: the criteria last stored.
    frame.Action(kDisableDisplayFilters)->trigger();
    QCOMPARE(frame.LogView()->RowCount(), errors);

    // Cancel changes nothing.
    frame.execFindDialog = [](CPacketFindDlg& dlg) {
      dlg.show();
      dlg.CheckAllButton()->click();
      dlg.CancelButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    frame.Action(kDisableDisplayFilters)->trigger();
    frame.Action(kDisplayFilterSettings)->trigger();
    QVERIFY(!frame.DisplayFiltersOn());
    QCOMPARE(frame.FilterCriteria().noErrors, 0);
  }

  void textSearchStepsForwardAndBackwardWithHighlighting() {
    settings.findWrapAround = false;  // the walk that stops at the ends
    CMainFrame frame(settings, recent);
    QStringList messages;
    frame.showMessage = [&messages](const QString& t) { messages << t; };
    frame.resize(1200, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QVERIFY(frame.OpenDocumentFile(capture));
    CPLLogView& list = *frame.LogView();
    // The hits of a case-insensitive text in any column.
    std::vector<int> hits;
    for (int r = 0; r < list.RowCount(); ++r)
      if (qv::FindColumnText(*list.PacketAtRow(r), "request", false) >= 0) hits.push_back(r);
    QVERIFY(hits.size() >= 3);

    bool findMode = false;
    frame.execFindDialog = [&findMode](CPacketFindDlg& dlg) {
      dlg.show();
      findMode = dlg.DirectionGroup()->isVisible();
      dlg.CheckBox("Enable Text")->click();
      QTest::keyClicks(dlg.TextEdit(), QStringLiteral("request"));
      QTest::keyClick(dlg.TextEdit(), Qt::Key_Return);
      return dlg.result() == QDialog::Accepted;
    };
    QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(findMode);
    QCOMPARE(frame.FindCriteria().statistics, &frame.Document().store.Statistics());
    // OK searched forward from nothing selected: the first hit.
    QCOMPARE(list.SelectedRow(), hits[0]);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F3);
    QCOMPARE(list.SelectedRow(), hits[1]);
    QTest::keyClick(&list, Qt::Key_F3);
    QCOMPARE(list.SelectedRow(), hits[2]);
    QTest::keyClick(&list, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(list.SelectedRow(), hits[1]);
    QTest::keyClick(&list, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(messages, QStringList{"Message Not Found."});
    QCOMPARE(list.SelectedRow(), hits[0]);

    // Hits are drawn in green, other rows are not.
    int miss = 0;
    while (miss < list.RowCount() && std::find(hits.begin(), hits.end(), miss) != hits.end()) ++miss;
    list.clearSelection();
    QVERIFY(RowHasGreen(list, hits[1]));
    QVERIFY(!RowHasGreen(list, miss));

    // Backward from the dialog: from the selected row up.
    frame.execFindDialog = [](CPacketFindDlg& dlg) {
      dlg.show();
      dlg.BackwardButton()->click();
      dlg.OkButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    QVERIFY(list.SelectPacket(list.PacketAtRow(hits[2])));
    frame.Action(kFind)->trigger();
    QCOMPARE(list.SelectedRow(), hits[1]);
    QCOMPARE(frame.FindCriteria().direction, int32_t(CFindCriteria::kBackward));
    QCOMPARE(QString::fromStdString(frame.FindCriteria().text), QStringLiteral("request"));
  }

  // Find wraps around by default, with a note on the status line; Ctrl+G goes to a message by its number.
  void findWrapsAroundAndGoToMessage() {
    QVERIFY(settings.findWrapAround);
    CMainFrame frame(settings, recent);
    QStringList messages;
    frame.showMessage = [&messages](const QString& t) { messages << t; };
    frame.resize(1200, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QVERIFY(frame.OpenDocumentFile(capture));
    CPLLogView& list = *frame.LogView();
    QVERIFY(frame.Action(kFindWrapAround)->isChecked());
    QCOMPARE(frame.Action(kGoToMessage)->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));

    frame.execFindDialog = [](CPacketFindDlg& dlg) {
      dlg.show();
      dlg.CheckBox("Enable Text")->click();
      QTest::keyClicks(dlg.TextEdit(), QStringLiteral("request"));
      dlg.OkButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    frame.Action(kFind)->trigger();
    const int first = list.SelectedRow();
    QVERIFY(first >= 0);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F3, Qt::ShiftModifier);  // before the first hit: on from the last
    const int last = list.SelectedRow();
    QVERIFY(last > first);
    QVERIFY2(frame.StatusText().contains(QStringLiteral("went on from the last")),
             qPrintable(frame.StatusText()));
    QTest::keyClick(&list, Qt::Key_F3);
    QCOMPARE(list.SelectedRow(), first);
    QVERIFY(frame.StatusText().contains(QStringLiteral("went on from the first")));
    QVERIFY(messages.isEmpty());

    // Switched off in the menu: the ends stop the walk again.
    frame.Action(kFindWrapAround)->trigger();
    QVERIFY(!settings.findWrapAround);
    QTest::keyClick(&list, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(messages, QStringList{"Message Not Found."});
    QCOMPARE(list.SelectedRow(), first);

    // Go to Message: the row whose # is the number asked for; a number not listed is said.
    const int64_t wanted = list.PacketAtRow(list.RowCount() / 2)->index;
    frame.askMessageNumber = [wanted](int64_t) { return std::optional<int64_t>(wanted); };
    QTest::keyClick(&frame, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(list.SelectedPacket()->index, wanted);
    QVERIFY(list.hasFocus());
    messages.clear();
    frame.askMessageNumber = [](int64_t) { return std::optional<int64_t>(99999999); };
    frame.Action(kGoToMessage)->trigger();
    QCOMPARE(messages, QStringList{"Message #99999999 is not in the list."});
    QCOMPARE(list.SelectedPacket()->index, wanted);
  }

  void columnSettingsFromMenuAndContextMenu() {
    int stored = -1;
    {
      CMainFrame frame(settings, recent);
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      QVERIFY(frame.OpenDocumentFile(capture));
      CPLLogView& list = *frame.LogView();
      const int shownBefore = list.model()->columnCount();
      QCOMPARE(list.ColumnIdAt(0), 0);
      // The menu: show the last hidden column; it becomes the last shown one.
      int opened = 0;
      int shownId = -1;
      frame.execColumnSettings = [&opened, &shownId](CLogViewCfgDlg& dlg) {
        ++opened;
        dlg.show();
        shownId = dlg.Model().ColumnAt(dlg.Model().RowCount() - 1);
        dlg.SelectRows({dlg.Model().RowCount() - 1});
        dlg.ShowButton()->click();
        dlg.OkButton()->click();
        return dlg.result() == QDialog::Accepted;
      };
      frame.Action(kColumnSettings)->trigger();
      QCOMPARE(opened, 1);
      QCOMPARE(list.model()->columnCount(), shownBefore + 1);
      QCOMPARE(list.ColumnIdAt(shownBefore), shownId);
      QVERIFY(settings.columns[static_cast<size_t>(shownId)].shown);
      stored = shownId;

      // The list's context menu: Cancel leaves the columns alone.
      frame.execColumnSettings = [&opened](CLogViewCfgDlg& dlg) {
        ++opened;
        dlg.show();
        dlg.LoadDefaultsButton()->click();
        dlg.CancelButton()->click();
        return dlg.result() == QDialog::Accepted;
      };
      QMenu menu;
      list.FillContextMenu(menu);
      QAction* entry = nullptr;
      for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("Column Settings")) entry = a;
      QVERIFY(entry != nullptr);
      QVERIFY(entry->isEnabled());
      entry->trigger();
      QCOMPARE(opened, 2);
      QCOMPARE(list.model()->columnCount(), shownBefore + 1);
      frame.close();
    }
    // What OK stored reaches the settings file.
    CQtSettingsBackend backend(ini);
    QVERIFY(settings.Save(backend));
    QVERIFY(backend.Flush());
    qv::AppSettings again;
    again.Load(CQtSettingsBackend(ini), qv::GetDefaultColumnTable());
    QCOMPARE(again.columns[static_cast<size_t>(stored)].shown, 1);
  }

 private:
  QTemporaryDir dir;
  QString capture;
  QString ini;
  qv::AppSettings settings;
  CRecentFileList recent;
};

QTEST_MAIN(CMainFrameFindTest)
#include "main_frame_find_test.moc"
