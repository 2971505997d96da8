// The column settings dialog on a real settings file: the list shows the stored columns, the buttons move
// and show/hide what is selected, "OK" stores shown states and orders (and they survive a restart), "Cancel"
// and Escape store nothing.
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/dialogs/log_view_cfg_dlg.h"
#include "core/pd/pd_columns.h"
#include "core/settings/app_settings.h"
#include "qtsettings/qt_settings_backend.h"

namespace {

QStringList RowTexts(const QTableWidget& list, int row) {
  QStringList out;
  for (int c = 0; c < list.columnCount(); ++c) out << list.item(row, c)->text();
  return out;
}

std::vector<int> SelectedRows(const QTableWidget& list) {
  std::vector<int> rows;
  for (const QModelIndex& i : list.selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The column id listed in each row, from the title the row shows.
int IdOfRow(const QTableWidget& list, int row) {
  for (int id = 0; id < qv::kColumnCount; ++id)
    if (list.item(row, 1)->text() == QString::fromUtf8(qv::GetColumnShortTitle(id))) return id;
  return -1;
}

}  // namespace

class DialogsColumnsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ini = dir->filePath(QStringLiteral("profile.ini"));
    // A profile whose list shows #, Timestamp, Type in that order, with column 0 stored hidden.
    qv::AppSettings s;
    s.columns = qv::GetDefaultColumnTable();
    for (auto& c : s.columns) c.shown = 0;
    s.columns[0].order = 0;
    s.columns[qv::kColMessageType].shown = 1;
    s.columns[qv::kColMessageType].order = 1;
    s.columns[qv::kColMessageType].width = 222;
    s.columns[2].shown = 1;
    s.columns[2].order = 2;
    int next = 3;
    for (int id = 0; id < qv::kColumnCount; ++id)
      if (id != 0 && id != 2 && id != qv::kColMessageType) s.columns[static_cast<size_t>(id)].order = next++;
    CQtSettingsBackend backend(ini);
    QVERIFY(s.Save(backend));
    QVERIFY(backend.Flush());
  }

  void fillsFromTheStoredColumns() {
    qv::AppSettings s = Load();
    CLogViewCfgDlg dlg(s.columns);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("PD Messages Column Settings"));
    QTableWidget* list = dlg.List();
    QCOMPARE(list->rowCount(), qv::kColumnCount);
    QStringList headings;
    for (int c = 0; c < list->columnCount(); ++c) headings << list->horizontalHeaderItem(c)->text();
    QCOMPARE(headings, (QStringList{"Order", "Title", "Desctiption", "Width", "Show/Hide"}));
    QCOMPARE(list->columnWidth(2), 200);
    QCOMPARE(list->columnWidth(4), 300);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Column 0 shows whatever the profile says; then Type and Timestamp by their stored orders.
    QCOMPARE(RowTexts(*list, 0), (QStringList{"0", "#", "Packet Number", "50", "Show"}));
    QCOMPARE(RowTexts(*list, 1), (QStringList{"1", "Type", "Message Type", "222", "Show"}));
    QCOMPARE(RowTexts(*list, 2), (QStringList{"2", "Timestamp", "Timestamp", "120", "Show"}));
    QCOMPARE(RowTexts(*list, 3), (QStringList{"", "Idle Time", "Idle Time", "120", "Hide"}));
    QVERIFY(SelectedRows(*list).empty());
    QVERIFY(dlg.OkButton()->isDefault());
  }

  void buttonsActOnTheSelection() {
    qv::AppSettings s = Load();
    CLogViewCfgDlg dlg(s.columns);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTableWidget* list = dlg.List();
    // Show two hidden columns at once: they become the last shown, still selected.
    dlg.SelectRows({4, 6});  // Pkt Len, VBUS Curr
    dlg.ShowButton()->click();
    QCOMPARE(IdOfRow(*list, 3), 3);
    QCOMPARE(IdOfRow(*list, 4), 5);
    QCOMPARE(list->item(4, 0)->text(), QStringLiteral("4"));
    QCOMPARE(list->item(4, 4)->text(), QStringLiteral("Show"));
    QCOMPARE(SelectedRows(*list), (std::vector<int>{3, 4}));
    QVERIFY(list->hasFocus());
    // Up twice: the pair passes Timestamp and Type.
    dlg.UpButton()->click();
    dlg.UpButton()->click();
    QCOMPARE(IdOfRow(*list, 1), 3);
    QCOMPARE(IdOfRow(*list, 2), 5);
    QCOMPARE(IdOfRow(*list, 3), qv::kColMessageType);
    // Down with one of them: it passes the row after it.
    dlg.SelectRows({2});
    dlg.DownButton()->click();
    QCOMPARE(IdOfRow(*list, 2), qv::kColMessageType);
    QCOMPARE(IdOfRow(*list, 3), 5);
    QCOMPARE(SelectedRows(*list), std::vector<int>{3});
    // Hide: on top of the hidden block, numbering closes up.
    dlg.SelectRows({0});
    dlg.HideButton()->click();
    QCOMPARE(IdOfRow(*list, 4), 0);
    QCOMPARE(list->item(4, 0)->text(), QString());
    QCOMPARE(list->item(0, 0)->text(), QStringLiteral("0"));
    // No selection: Up and Down leave the rows alone.
    dlg.SelectRows({});
    QStringList before;
    for (int r = 0; r < list->rowCount(); ++r) before << list->item(r, 1)->text();
    dlg.UpButton()->click();
    dlg.DownButton()->click();
    for (int r = 0; r < list->rowCount(); ++r) QCOMPARE(list->item(r, 1)->text(), before[r]);
  }

  void okStoresAndSurvivesARestart() {
    {
      qv::AppSettings s = Load();
      CLogViewCfgDlg dlg(s.columns);
      dlg.show();
      dlg.SelectRows({2});  // Timestamp
      dlg.UpButton()->click();
      dlg.SelectRows({3});  // Idle Time
      dlg.ShowButton()->click();
      dlg.OkButton()->click();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      CQtSettingsBackend backend(ini);
      QVERIFY(s.Save(backend));
      QVERIFY(backend.Flush());
    }
    qv::AppSettings s = Load();
    const qv::ColumnInfo& packet = s.columns[0];
    QCOMPARE(packet.shown, 1);  // forced shown, then stored
    QCOMPARE(packet.order, 0);
    QCOMPARE(s.columns[2].order, 1);
    QCOMPARE(s.columns[qv::kColMessageType].order, 2);
    QCOMPARE(s.columns[1].order, 3);
    QCOMPARE(s.columns[1].shown, 1);
    QCOMPARE(s.columns[qv::kColMessageType].width, 222);  // widths are not the dialog's to change
    QCOMPARE(s.columns[3].order, 4);
    QCOMPARE(s.columns[3].shown, 0);
  }

  void cancelAndEscapeStoreNothing() {
    qv::AppSettings s = Load();
    const qv::ColumnTable stored = s.columns;
    {
      CLogViewCfgDlg dlg(s.columns);
      dlg.show();
      dlg.LoadDefaultsButton()->click();
      dlg.CancelButton()->click();
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    QVERIFY(s.columns == stored);
    CLogViewCfgDlg dlg(s.columns);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.SelectRows({1});
    dlg.HideButton()->click();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QVERIFY(s.columns == stored);
  }

  void loadDefaultsShowsTheDefaultColumns() {
    qv::AppSettings s = Load();
    CLogViewCfgDlg dlg(s.columns);
    dlg.show();
    dlg.LoadDefaultsButton()->click();
    const qv::ColumnTable defaults = qv::GetDefaultColumnTable();
    int shown = 0;
    for (const auto& c : defaults) shown += c.shown;
    QTableWidget* list = dlg.List();
    QCOMPARE(list->item(shown - 1, 4)->text(), QStringLiteral("Show"));
    QCOMPARE(list->item(shown, 4)->text(), QStringLiteral("Hide"));
    QCOMPARE(list->item(1, 3)->text(),
             QString::number(defaults[static_cast<size_t>(IdOfRow(*list, 1))].width));
    dlg.OkButton()->click();
    for (int id = 0; id < qv::kColumnCount; ++id)
      QCOMPARE(s.columns[static_cast<size_t>(id)].shown, defaults[static_cast<size_t>(id)].shown);
  }

 private:
  qv::AppSettings Load() const {
    CQtSettingsBackend backend(ini);
    qv::AppSettings s;
    s.Load(backend, qv::GetDefaultColumnTable());
    return s;
  }

  std::unique_ptr<QTemporaryDir> dir;
  QString ini;
};

QTEST_MAIN(DialogsColumnsTest)
#include "dialogs_columns_test.moc"
