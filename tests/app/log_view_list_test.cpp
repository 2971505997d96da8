// The message list on real widgets: rows in store order with their texts and colours, incremental append,
// the long-text rule, idle time under a display filter, sorting, markers, the time origin, find, and the
// column layout written back.
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/views/pl_log_delegate.h"
#include "app/views/pl_log_model.h"
#include "app/views/pl_log_view.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"
#include "core/settings/app_settings.h"
#include "core/sim/sim_scenario.h"
#include "core/tools/find_criteria.h"

// Stages a list as if its newest messages had not been decoded yet.
struct CCaptureStoreTestAccess {
  static std::vector<std::unique_ptr<CCCPacket>> TakeNewest(CCaptureStore& store, int64_t count) {
    store.Settle();
    auto& packets = store.packets;
    const auto from = packets.end() - count;
    std::vector<std::unique_ptr<CCCPacket>> taken(std::make_move_iterator(from),
                                                  std::make_move_iterator(packets.end()));
    packets.erase(from, packets.end());
    ++store.packetsRevision;
    return taken;
  }
};

namespace {

// A synthetic capture of every ordered set, errors included (0.2 s of the stress scenario).
std::string WriteStressCapture(const QString& folder) {
  const std::string path = (folder + "/stress.plc").toStdString();
  qv::sim::RecordLimits limits;
  limits.durationUs = 200000;
  qv::sim::RecordResult result;
  std::string error;
  if (!qv::sim::WriteScenarioRecord(path, "stress", 7, limits, result, error)) return {};
  return path;
}

qv::AppSettings DefaultSettings() {
  qv::AppSettings s;
  s.columns = qv::GetDefaultColumnTable();
  return s;
}

QString Std(const std::string& s) { return QString::fromStdString(s); }

// The list column showing a column id, -1 when it is not shown.
int ListColumn(CPLLogView& view, int columnId) {
  for (int c = 0; c < view.model()->columnCount(); ++c)
    if (view.ColumnIdAt(c) == columnId) return c;
  return -1;
}

// A picture of the list for a person to judge, when QV_LIST_SHOTS names a folder.
void Shoot(QWidget& w, const char* name) {
  const QString out = qEnvironmentVariable("QV_LIST_SHOTS");
  if (!out.isEmpty())
    w.grab().save(out + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}
// The list's form of a long text, written out here as the user sees it.
QString ListForm(const QString& s) { return s.size() > 260 ? s.left(120) + "..." + s.right(120) : s; }

// Rows of messages that are neither resets nor erroneous, so that their colours come from the marks alone.
std::vector<int> PlainRows(const CCaptureStore& store) {
  std::vector<int> rows;
  for (int64_t i = 0; i < store.PacketCount(); ++i)
    if (!store.PacketAt(i)->IsReset() && !qv::IsInvalidPacket(*store.PacketAt(i)))
      rows.push_back(static_cast<int>(i));
  return rows;
}

int MessageTypeFlag(qv::MessageKind kind, int number) { return qv::MessageTypeFlagIndex(kind, number); }

}  // namespace

class LogViewListTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  std::string capture;

  // A fresh document on the capture and a shown list over it.
  struct Fixture {
    CPLDoc doc;
    qv::AppSettings settings = DefaultSettings();
    std::unique_ptr<CPLLogView> view;
    QStringList messages;
    explicit Fixture(const std::string& path) {
      doc.OpenDocument(path);
      view = std::make_unique<CPLLogView>(doc, settings);
      view->showMessage = [this](const QString& text) { messages << text; };
      view->resize(900, 400);
      view->show();
    }
  };

 private slots:
  void initTestCase() {
    qRegisterMetaType<const CCCPacket*>();
    QVERIFY(dir.isValid());
    capture = WriteStressCapture(dir.path());
    QVERIFY(!capture.empty());
  }

  void fillsInStoreOrderWithTextsAndColours() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    QVERIFY(store.PacketCount() > 100);
    QCOMPARE(f.view->RowCount(), static_cast<int>(store.PacketCount()));
    // The default columns in their stored order.
    const std::vector<int> expectedColumns = {0, 2, 6, 7, 8, 9, 10, 11, 12, 21};
    QCOMPARE(f.view->model()->columnCount(), static_cast<int>(expectedColumns.size()));
    for (size_t c = 0; c < expectedColumns.size(); ++c) {
      QCOMPARE(f.view->ColumnIdAt(static_cast<int>(c)), expectedColumns[c]);
      QCOMPARE(f.view->model()->headerData(static_cast<int>(c), Qt::Horizontal).toString(),
               QString::fromUtf8(qv::GetColumnShortTitle(expectedColumns[c])));
    }
    int resets = 0, ports[4] = {};
    for (int row = 0; row < f.view->RowCount(); ++row) {
      const CCCPacket* p = store.PacketAt(row);
      QCOMPARE(f.view->PacketAtRow(row), p);
      QCOMPARE(f.view->CellText(row, qv::kColNumber), QString::number(row));
      for (int id : expectedColumns)
        QCOMPARE(f.view->CellText(row, id), ListForm(Std(qv::GetColumnText(*p, id, false))));
      // Undamaged messages: resets in yellow, the rest alternating.
      const QString os = f.view->CellText(row, qv::kColOrderedSet);
      QColor expected = row % 2 == 0 ? QColor(240, 240, 240) : QColor(255, 255, 255);
      if (os == "Hard Reset" || os == "Cable Reset") expected = QColor(255, 255, 0);
      resets += expected == QColor(255, 255, 0);
      QCOMPARE(f.view->RowBackground(row), expected);
      const QColor byPort[] = {f.view->palette().color(QPalette::Text), QColor(0, 0, 255),
                               QColor(0, 100, 100), QColor(100, 100, 0)};
      QVERIFY(p->senderPort <= 3);
      if (p->edgeCount != 0) QCOMPARE(f.view->RowTextColor(row), byPort[p->senderPort]);
      ++ports[p->senderPort];
    }
    QVERIFY(resets > 0);
    QVERIFY(ports[1] > 0 && ports[2] > 0);

    // Damaged messages: which state wins the background.
    const int hardReset = [&] {
      for (int r = 0; r < f.view->RowCount(); ++r)
        if (store.PacketAt(r)->type == qv::kTypeHardReset) return r;
      return -1;
    }();
    QVERIFY(hardReset >= 0);
    const std::vector<int> rows = PlainRows(store);
    QVERIFY(rows.size() > 20);
    const QColor red(255, 0, 0), yellow(255, 255, 0);
    auto plain = [](int row) { return row % 2 == 0 ? QColor(240, 240, 240) : QColor(255, 255, 255); };
    const struct {
      const char* name;
      int row;
      void (*damage)(CCCPacket&);
      QColor background;
    } cases[] = {
        {"CRC mismatch", rows[10], [](CCCPacket& p) { p.crcOk = false; }, red},
        {"no EOP", rows[11], [](CCCPacket& p) { p.eopFound = false; }, red},
        {"no preamble", rows[12], [](CCCPacket& p) { p.preambleFound = false; }, red},
        {"unit interval 3.71", rows[13], [](CCCPacket& p) { p.unitInterval = 3.71f; }, red},
        {"unit interval 3.70", rows[14], [](CCCPacket& p) { p.unitInterval = 3.70f; }, plain(rows[14])},
        {"unit interval 3.02", rows[15], [](CCCPacket& p) { p.unitInterval = 3.02f; }, red},
        {"no edges, no preamble", rows[16],
         [](CCCPacket& p) {
           p.edgeCount = 0;
           p.preambleFound = false;
         },
         plain(rows[16])},
        {"reset without CRC or EOP", hardReset,
         [](CCCPacket& p) {
           p.crcOk = false;
           p.eopFound = false;
         },
         yellow},
        {"marked", rows[17], [](CCCPacket& p) { p.marked = true; }, QColor(200, 200, 0)},
        {"marked error", rows[18],
         [](CCCPacket& p) {
           p.marked = true;
           p.crcOk = false;
         },
         red},
    };
    for (const auto& c : cases) {
      c.damage(*store.PacketAt(c.row));
      QVERIFY2(f.view->RowBackground(c.row) == c.background, c.name);
    }
    // No edges: dark blue text unless the sender is known.
    store.PacketAt(rows[16])->senderPort = 0;
    QCOMPARE(f.view->RowTextColor(rows[16]), QColor(0, 0, 100));
    store.PacketAt(rows[16])->senderPort = 3;
    QCOMPARE(f.view->RowTextColor(rows[16]), QColor(100, 100, 0));
    // The selected row takes the selection colour over every other.
    f.view->SelectPacket(store.PacketAt(3));
    QCOMPARE(f.view->RowBackground(3), QColor(100, 100, 255));
  }

  void appendsOnlyWhatIsNewWithProgress() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    const int total = static_cast<int>(store.PacketCount());
    // Take the newer half out of the store as if it had not been decoded yet.
    std::vector<std::unique_ptr<CCCPacket>> later =
        CCaptureStoreTestAccess::TakeNewest(store, total - total / 2);
    f.view->ResetRows();
    QSignalSpy status(f.view.get(), &CPLLogView::statusText);
    f.view->AppendNewRows();
    QCOMPARE(f.view->RowCount(), total / 2);
    QCOMPARE(status.last().at(0).toString(), QString("Building PD Messages... 100%"));
    const CCCPacket* selected = store.PacketAt(5);
    QVERIFY(f.view->SelectPacket(selected));
    for (auto& p : later) store.InsertPacket(std::move(p));
    status.clear();
    f.view->AppendNewRows();
    QCOMPARE(f.view->RowCount(), total);
    for (int row = 0; row < total; ++row) QCOMPARE(f.view->PacketAtRow(row), store.PacketAt(row));
    QCOMPARE(f.view->SelectedPacket(), selected);
    QVERIFY(!status.isEmpty());
    // Nothing new: nothing appended, no progress.
    status.clear();
    f.view->AppendNewRows();
    QCOMPARE(f.view->RowCount(), total);
    QVERIFY(status.isEmpty());
    // A capture feeding the file shows no list progress.
    f.doc.captureRunning = true;
    f.view->ResetRows();
    f.view->AppendNewRows();
    QCOMPARE(f.view->RowCount(), total);
    QVERIFY(status.isEmpty());
  }

  // The header's right-click menu lists every column with its shown state; toggling one shows or hides it
  // in the list and the settings, the first column cannot be hidden, and the last entry is Column Settings.
  void headerMenuShowsAndHidesColumns() {
    Fixture f(capture);
    QMenu menu;
    f.view->FillHeaderMenu(menu);
    const QList<QAction*> actions = menu.actions();
    QCOMPARE(actions.size(), qv::kColumnCount + 2);
    QCOMPARE(actions.last()->text(), QStringLiteral("Column Settings"));
    QSignalSpy settingsAsked(f.view.get(), &CPLLogView::columnSettingsRequested);
    actions.last()->trigger();
    QCOMPARE(settingsAsked.count(), 1);
    const auto action = [&actions](int id) -> QAction* {
      for (QAction* a : actions)
        if (a->text() == QString::fromUtf8(qv::GetColumnLongTitle(id))) return a;
      return nullptr;
    };
    QVERIFY(action(0) != nullptr && action(0)->isChecked() && !action(0)->isEnabled());
    const int columns = f.view->model()->columnCount();
    QAction* bmc = action(qv::kColBmc);
    QVERIFY(bmc != nullptr && !bmc->isChecked());
    bmc->setChecked(true);
    QCOMPARE(f.settings.columns[qv::kColBmc].shown, 1);
    QCOMPARE(f.view->model()->columnCount(), columns + 1);
    QVERIFY(!f.view->CellText(0, qv::kColBmc).isEmpty());
    QAction* type = action(qv::kColMessageType);
    QVERIFY(type != nullptr && type->isChecked());
    type->setChecked(false);
    QCOMPARE(f.settings.columns[qv::kColMessageType].shown, 0);
    QCOMPARE(f.view->model()->columnCount(), columns);
  }

  void longCellsShowTheirEnds() {
    Fixture f(capture);
    f.settings.columns[qv::kColBmc].shown = 1;
    f.view->RebuildColumns();
    if (f.view->RowCount() == 0) f.view->AppendNewRows();
    const CCCPacket* p = f.view->PacketAtRow(0);
    QVERIFY(p != nullptr);
    const QString whole = Std(qv::GetColumnText(*p, qv::kColBmc, false));
    QVERIFY(whole.size() > 260);
    QCOMPARE(f.view->CellText(0, qv::kColBmc), whole.left(120) + "..." + whole.right(120));
  }

  void removedPacketsEmptyTheListBeforeAnyRead() {
    Fixture f(capture);
    QSignalSpy selected(f.view.get(), &CPLLogView::packetSelected);
    f.view->SelectPacket(f.doc.store.PacketAt(2));
    // The store trims: the rows may point to freed packets until the next append.
    qv::StoreLimits limits;
    limits.maxPackets = static_cast<int32_t>(f.doc.store.PacketCount() / 2);
    limits.autoRemovePackets = true;
    f.doc.store.RefreshLimits(limits);
    f.doc.store.Trim();
    QVERIFY(f.doc.store.PacketsRemoved());
    QCOMPARE(f.view->PacketAtRow(0), nullptr);
    QCOMPARE(f.view->SelectedPacket(), nullptr);
    f.view->AppendNewRows();
    QCOMPARE(selected.last().at(0).value<const CCCPacket*>(), nullptr);
    QCOMPARE(f.view->RowCount(), static_cast<int>(f.doc.store.PacketCount()));
    QCOMPARE(f.view->PacketAtRow(0), f.doc.store.PacketAt(0));
  }

  void filteredMessagesStillCountForIdleTime() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    // The filter hides SOP' messages.
    CFindCriteria filter;
    filter.SetAll(true);
    filter.mode = CFindCriteria::kModeFilter;
    filter.sopPrime = 0;
    f.view->SetDisplayFilter(&filter);
    int row = 0, hiddenBefore = 0;
    int64_t previousEnd = 0;
    for (int64_t i = 0; i < store.PacketCount(); ++i) {
      const CCCPacket* p = store.PacketAt(i);
      const int64_t start = store.DisplayTime(p->time);
      QCOMPARE(static_cast<int64_t>(p->idleTime), start - previousEnd);
      previousEnd = start + qv::PacketDurationUs(*p);
      if (!filter.PassDisplayFilter(p)) {
        QVERIFY(p->type == qv::kTypeSopPrime || !filter.PassFilter(p));
        ++hiddenBefore;
        continue;
      }
      QCOMPARE(f.view->PacketAtRow(row), p);
      ++row;
    }
    QCOMPARE(f.view->RowCount(), row);
    QVERIFY(hiddenBefore > 0);
    // "Clear All Markers" leaves messages the filter hides alone.
    CCCPacket* hidden = nullptr;
    for (int64_t i = 0; i < store.PacketCount() && hidden == nullptr; ++i)
      if (store.PacketAt(i)->type == qv::kTypeSopPrime) hidden = store.PacketAt(i);
    QVERIFY(hidden != nullptr);
    hidden->marked = true;
    store.PacketAt(0)->marked = true;
    f.view->ClearAllMarkers();
    QVERIFY(hidden->marked);
    QVERIFY(!store.PacketAt(0)->marked);
    // Off again: every message is back.
    f.view->SetDisplayFilter(nullptr);
    QCOMPARE(f.view->RowCount(), static_cast<int>(store.PacketCount()));
  }

  void sortAscendingDescendingAscendingKeepsSelection_data() {
    QTest::addColumn<int>("columnId");
    QTest::newRow("by text: Type") << static_cast<int>(qv::kColMessageType);
    QTest::newRow("by key: Timestamp") << static_cast<int>(qv::kColTimestamp);
  }
  // Each click sorts and shows its direction in the header; the selected message stays selected through
  // the sorts and through an origin change, which keeps the sort. Rows appended later end it.
  void sortAscendingDescendingAscendingKeepsSelection() {
    QFETCH(int, columnId);
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    std::vector<std::unique_ptr<CCCPacket>> later = CCaptureStoreTestAccess::TakeNewest(store, 10);
    f.view->ResetRows();
    f.view->AppendNewRows();
    const CCCPacket* selected = store.PacketAt(40);
    QVERIFY(f.view->SelectPacket(selected));
    const int listColumn = ListColumn(*f.view, columnId);
    QVERIFY(listColumn >= 0);
    QHeaderView* header = f.view->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), -1);  // store order at first
    auto verifySorted = [&](bool descending, bool selectionShown) {
      for (int row = 1; row < f.view->RowCount(); ++row) {
        const CCCPacket& a = *f.view->PacketAtRow(row - 1);
        const CCCPacket& b = *f.view->PacketAtRow(row);
        if (columnId == qv::kColTimestamp) {
          QVERIFY(descending ? a.time >= b.time : a.time <= b.time);
        } else {
          const std::string ta = qv::GetColumnText(a, columnId, false),
                            tb = qv::GetColumnText(b, columnId, false);
          QVERIFY2(descending ? ta >= tb : ta <= tb, (ta + " / " + tb).c_str());
        }
      }
      QCOMPARE(header->sortIndicatorSection(), listColumn);
      QCOMPARE(header->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
      QCOMPARE(f.view->SelectedPacket(), selected);
      if (!selectionShown) return;
      const int row = f.view->SelectedRow();
      QVERIFY(f.view->rowViewportPosition(row) >= 0);
      QVERIFY(f.view->rowViewportPosition(row) + f.view->rowHeight(row) <= f.view->viewport()->height());
    };
    for (bool descending : {false, true, false}) {
      // A click on the header, as the user does it.
      const QPoint at(header->sectionViewportPosition(listColumn) + 5, header->height() / 2);
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
      verifySorted(descending, true);
    }
    Shoot(*f.view, "list-sorted");
    f.view->SetContextRow(f.view->RowCount() / 2);
    f.view->SetOriginCurrent();
    verifySorted(false, false);  // the origin's row is the one made visible

    // Rows appended later go to the end, unsorted: the header no longer claims an order.
    for (auto& p : later) store.InsertPacket(std::move(p));
    f.view->AppendNewRows();
    QCOMPARE(header->sortIndicatorSection(), -1);
    QCOMPARE(f.view->SelectedPacket(), selected);
    // Markers keep their colour on their message.
    store.SetMarkerA(store.PacketAt(0));
    const int rowA = f.view->SelectPacket(store.PacketAt(0)) ? f.view->SelectedRow() : -1;
    f.view->clearSelection();
    QCOMPARE(f.view->RowBackground(rowA), QColor(255, 128, 0));
  }

  // Home and End select the first and the last message and scroll to it, from any column.
  void homeAndEndGoToFirstAndLast() {
    Fixture f(capture);
    const int last = f.view->RowCount() - 1;
    QVERIFY(last > 50);
    f.view->setFocus();
    QVERIFY(f.view->SelectPacket(f.doc.store.PacketAt(10)));
    f.view->setCurrentIndex(f.view->model()->index(10, 3));
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int row;
    } keys[] = {{Qt::Key_End, {}, last},
                {Qt::Key_Home, {}, 0},
                {Qt::Key_End, Qt::ControlModifier, last},
                {Qt::Key_Home, Qt::ControlModifier, 0}};
    for (const auto& k : keys) {
      QTest::keyClick(f.view.get(), k.key, k.modifiers);
      QCOMPARE(f.view->SelectedRow(), k.row);
      QCOMPARE(f.view->SelectedPacket(), f.doc.store.PacketAt(k.row));
      QVERIFY(f.view->rowViewportPosition(k.row) >= 0);
      QVERIFY(f.view->rowViewportPosition(k.row) + f.view->rowHeight(k.row) <= f.view->viewport()->height());
    }
  }

  // Times of hours widen the time columns so that they are read whole; a larger font widens every column
  // in step (never below its title) and keeps the time columns whole.
  void columnsFitHourTimesAndTheFont() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    f.settings.columns[qv::kColIdleTime].shown = 1;
    f.view->RebuildColumns();
    // The last message two hours after the capture began (a long capture).
    store.PacketAt(store.PacketCount() - 1)->time += uint64_t{2} * 3600 * 1000000 + 12345678;
    f.view->ResetRows();
    f.view->AppendNewRows();
    QHeaderView* header = f.view->horizontalHeader();
    auto verifyWhole = [&](int columnId) {
      const int listColumn = ListColumn(*f.view, columnId);
      QVERIFY(listColumn >= 0);
      const int last = f.view->RowCount() - 1;
      const QString text = f.view->CellText(last, columnId);
      QVERIFY2(text.contains(QStringLiteral("2h")), qPrintable(text));
      const QFontMetrics metrics(f.view->font());
      QCOMPARE(qv::FitText(metrics, text, header->sectionSize(listColumn), 12), text);
    };
    verifyWhole(qv::kColTimestamp);
    verifyWhole(qv::kColIdleTime);
    Shoot(*f.view, "list-hours");

    std::vector<int> before;
    for (int c = 0; c < header->count(); ++c) before.push_back(header->sectionSize(c));
    QFont larger = f.view->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.8);
    f.view->SetListFont(larger);
    QCOMPARE(header->font().pointSizeF(), larger.pointSizeF());
    for (int c = 0; c < header->count(); ++c) {
      QVERIFY2(header->sectionSize(c) > before[static_cast<size_t>(c)], qPrintable(QString::number(c)));
      QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
    }
    verifyWhole(qv::kColTimestamp);
    verifyWhole(qv::kColIdleTime);
    f.view->resize(1400, 400);
    Shoot(*f.view, "list-large-font");
  }

  // During a live capture the times grow past ten seconds, minutes and hours a few messages at a time: the
  // Timestamp column widens with them and the newest text is read whole (" 9s" and "16s" have as many
  // characters, not the same width).
  void timestampColumnWidensAsLiveTimesGrow() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    std::vector<std::unique_ptr<CCCPacket>> later = CCaptureStoreTestAccess::TakeNewest(store, 4);
    f.view->ResetRows();
    f.view->AppendNewRows();
    QHeaderView* header = f.view->horizontalHeader();
    const int column = ListColumn(*f.view, qv::kColTimestamp);
    QVERIFY(column >= 0);
    const uint64_t shifts[] = {9706586, 16706586, 754706586, uint64_t{2} * 3600 * 1000000 + 16706586};
    for (size_t k = 0; k < later.size(); ++k) {
      later[k]->time += shifts[k];
      store.InsertPacket(std::move(later[k]));
      f.view->AppendNewRows();
      const QString text = f.view->CellText(f.view->RowCount() - 1, qv::kColTimestamp);
      QCOMPARE(qv::FitText(QFontMetrics(f.view->font()), text, header->sectionSize(column),
                           CPLLogDelegate::kCellSlack),
               text);
    }
  }

  void markersAndOriginChangeTimesAndAreSaved() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    QSignalSpy modified(f.view.get(), &CPLLogView::modified);
    QSignalSpy shifted(f.view.get(), &CPLLogView::timeOriginShifted);

    // Commands on context rows (messages whose own state gives no colour) and what they leave behind.
    const std::vector<int> rows = PlainRows(store);
    const int r4 = rows[4], r6 = rows[6], r8 = rows[8];
    f.view->SetContextRow(r4);
    f.view->SetMarker();
    QVERIFY(store.PacketAt(r4)->marked);
    f.view->SetContextRow(r6);
    f.view->SetMarkerA();
    f.view->SetContextRow(r8);
    f.view->SetMarkerB();
    QCOMPARE(store.MarkerA(), store.PacketAt(r6));
    QCOMPARE(store.MarkerB(), store.PacketAt(r8));
    const int invalidRow = rows[10];
    store.PacketAt(invalidRow)->crcOk = false;
    f.view->SetContextRow(invalidRow);
    f.view->SetMarker();
    const struct {
      int row;
      QColor colour;
    } colours[] = {{r4, QColor(200, 200, 0)},
                   {r6, QColor(255, 128, 0)},
                   {r8, QColor(255, 0, 128)},
                   {invalidRow, QColor(255, 0, 0)}};  // an error outranks its marker
    for (const auto& c : colours) QCOMPARE(f.view->RowBackground(c.row), c.colour);
    QCOMPARE(modified.size(), 4);
    QVERIFY(f.doc.Modified() && f.doc.MarkersChanged());
    f.view->SetContextRow(invalidRow);
    f.view->ClearMarker();
    QVERIFY(!store.PacketAt(invalidRow)->marked);

    // Origin at a message: it reads zero, earlier messages are negative, later ones positive.
    const int originRow = 20;
    const uint64_t originTime = store.PacketAt(originRow)->time;
    f.view->SetContextRow(originRow);
    f.view->SetOriginCurrent();
    QCOMPARE(store.TimeOrigin(), originTime);
    QCOMPARE(shifted.size(), 1);
    QCOMPARE(f.view->RowCount(), static_cast<int>(store.PacketCount()));
    QCOMPARE(f.view->CellText(originRow, qv::kColTimestamp), QString("  0s   0ms   0us"));
    QVERIFY(f.view->CellText(originRow - 1, qv::kColTimestamp).startsWith('-'));
    QVERIFY(f.view->CellText(originRow + 1, qv::kColTimestamp).startsWith(' '));
    QCOMPARE(static_cast<int64_t>(store.PacketAt(originRow + 1)->idleTime),
             static_cast<int64_t>(store.PacketAt(originRow + 1)->time - originTime) -
                 qv::PacketDurationUs(*store.PacketAt(originRow)));

    // Saved and reopened: the markers and the origin come back.
    const std::string saved = (dir.path() + "/saved.plc").toStdString();
    QVERIFY(f.doc.SaveDocument(saved));
    CPLDoc reopened;
    QVERIFY(reopened.OpenDocument(saved));
    qv::AppSettings settings = DefaultSettings();
    CPLLogView view(reopened, settings);
    QCOMPARE(reopened.store.TimeOrigin(), originTime);
    QCOMPARE(view.CellText(originRow, qv::kColTimestamp), QString("  0s   0ms   0us"));
    QVERIFY(reopened.store.PacketAt(r4)->marked);
    QCOMPARE(reopened.store.MarkerA(), reopened.store.PacketAt(r6));
    QCOMPARE(reopened.store.MarkerB(), reopened.store.PacketAt(r8));
    QCOMPARE(view.RowBackground(r6), QColor(255, 128, 0));

    // Back to absolute times; clearing A and B.
    f.view->SetOriginAbsolute();
    QCOMPARE(store.TimeOrigin(), uint64_t{0});
    QCOMPARE(f.view->CellText(originRow, qv::kColTimestamp),
             Std(qv::FormatTimeSpan(static_cast<int64_t>(originTime))));
    f.view->ClearMarkerA();
    f.view->ClearMarkerB();
    QCOMPARE(store.MarkerA(), nullptr);
    QCOMPARE(store.MarkerB(), nullptr);
    QCOMPARE(f.view->RowBackground(r6), r6 % 2 == 0 ? QColor(240, 240, 240) : QColor(255, 255, 255));
  }

  void contextMenuEnablesWhatApplies() {
    Fixture f(capture);
    CCaptureStore& store = f.doc.store;
    auto enabled = [&f](int contextRow) {
      f.view->SetContextRow(contextRow);
      QMenu menu;
      f.view->FillContextMenu(menu);
      QStringList on;
      std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
          if (a->menu() != nullptr)
            walk(a->menu());
          else if (!a->isSeparator() && a->isEnabled())
            on << a->text();
        }
      };
      walk(&menu);
      return on;
    };
    QCOMPARE(enabled(-1), (QStringList{"Absolute", "Column Settings"}));
    QCOMPARE(enabled(3), (QStringList{"Set Marker", "Set Marker A", "Set Marker B", "Absolute",
                                      "Current Position", "Column Settings"}));
    store.PacketAt(3)->marked = true;
    store.SetMarkerB(store.PacketAt(5));
    QCOMPARE(enabled(3), (QStringList{"Clear Marker", "Clear All Markers", "Set Marker A", "Set Marker B",
                                      "Clear Marker B", "Absolute", "Current Position", "Column Settings"}));
    // A marker on a message the list does not show cannot be cleared from here.
    CFindCriteria filter;
    filter.SetAll(true);
    filter.sop = 0;
    f.view->SetDisplayFilter(&filter);
    QCOMPARE(enabled(-1), (QStringList{"Absolute", "Column Settings"}));
    QSignalSpy columns(f.view.get(), &CPLLogView::columnSettingsRequested);
    QMenu menu;
    f.view->FillContextMenu(menu);
    menu.actions().last()->trigger();
    QCOMPARE(columns.size(), 1);
  }

  void autoScrollFollowsARecording() {
    Fixture f(capture);
    QScrollBar* bar = f.view->verticalScrollBar();
    bool recording = false;
    f.view->recordingActive = [&recording] { return recording; };
    const struct {
      bool recording, setting, scrolled;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    CCaptureStore& store = f.doc.store;
    for (const auto& c : cases) {
      // The list holds all but the last ten messages; then the capture brings them.
      std::vector<std::unique_ptr<CCCPacket>> later = CCaptureStoreTestAccess::TakeNewest(store, 10);
      recording = false;
      f.view->ResetRows();
      f.view->AppendNewRows();
      bar->setValue(0);
      for (auto& p : later) store.InsertPacket(std::move(p));
      recording = c.recording;
      f.settings.pdMessageAutoScroll = c.setting;
      f.view->AppendNewRows();
      QApplication::processEvents();  // the layout of the new rows settles
      const int last = f.view->RowCount() - 1;
      const int y = f.view->rowViewportPosition(last);
      QCOMPARE(y >= 0 && y + f.view->rowHeight(last) <= f.view->viewport()->height(), c.scrolled);
    }
    // The same row count again: no scroll back to the end.
    bar->setValue(0);
    f.view->AppendNewRows();
    QCOMPARE(bar->value(), 0);
  }

  void findNextPreviousAndNotFound() {
    Fixture f(capture);
    f.settings.findWrapAround = false;  // the walk that stops at the ends (wrapping: the frame's find test)
    CCaptureStore& store = f.doc.store;
    CFindCriteria find;
    find.messageTypes[static_cast<size_t>(MessageTypeFlag(qv::MessageKind::kData, 2))] = 1;  // Request
    f.view->SetFindCriteria(find);
    std::vector<int> hits;
    for (int r = 0; r < f.view->RowCount(); ++r)
      if (find.MatchFind(store.PacketAt(r)) >= 0) hits.push_back(r);
    QVERIFY(hits.size() >= 3);

    // No selection: previous walks from the last row, next from the first.
    QVERIFY(f.view->FindPrev());
    QCOMPARE(f.view->SelectedRow(), hits.back());
    f.view->clearSelection();
    for (int hit : hits) {
      QVERIFY(f.view->FindNext());
      QCOMPARE(f.view->SelectedRow(), hit);
    }
    QVERIFY(f.messages.isEmpty());
    // Past the last hit: the message, and the selection stays.
    QVERIFY(!f.view->FindNext());
    QCOMPARE(f.messages, QStringList{"Message Not Found."});
    QCOMPARE(f.view->SelectedRow(), hits.back());
    QVERIFY(f.view->FindPrev());
    QCOMPARE(f.view->SelectedRow(), hits[hits.size() - 2]);

    // Every row a hit (an empty text): from no selection row 0 is the first hit.
    CFindCriteria every;
    every.enableText = 1;
    f.view->SetFindCriteria(every);
    f.view->clearSelection();
    QVERIFY(f.view->FindNext());
    QCOMPARE(f.view->SelectedRow(), 0);
    QVERIFY(f.view->FindNext());
    QCOMPARE(f.view->SelectedRow(), 1);
    QVERIFY(f.view->FindPrev());
    QCOMPARE(f.view->SelectedRow(), 0);
    QVERIFY(!f.view->FindPrev());
    QCOMPARE(f.messages.size(), 2);

    // The hit's column is backed in green and the search text drawn red on green.
    CFindCriteria text;
    text.enableText = 1;
    text.text = "Request";
    f.view->SetFindCriteria(text);
    f.view->clearSelection();
    f.view->verticalScrollBar()->setValue(0);
    const QImage image = f.view->viewport()->grab().toImage();
    int green = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        green += c == QColor(0, 255, 0);
        red += c == QColor(255, 0, 0);
      }
    QVERIFY(green > 50);
    QVERIFY(red > 10);
  }

  void columnLayoutAndFontAreWrittenBack() {
    Fixture f(capture);
    QHeaderView* header = f.view->horizontalHeader();
    // The user drags "Type" to the front and widens "Timestamp".
    const int typeColumn = 7, timestampColumn = 1;
    QCOMPARE(f.view->ColumnIdAt(typeColumn), static_cast<int>(qv::kColMessageType));
    header->moveSection(header->visualIndex(typeColumn), 0);
    header->resizeSection(timestampColumn, 222);
    QFont font("Courier", 13);
    f.view->SetListFont(font);
    const int widened = header->sectionSize(timestampColumn);  // in step with the font
    QVERIFY(widened >= 222);
    f.view->SaveColumnLayout();
    const qv::ColumnTable& t = f.settings.columns;
    QCOMPARE(t[qv::kColMessageType].order, 0);
    QCOMPARE(t[qv::kColNumber].order, 1);
    QCOMPARE(t[qv::kColTimestamp].width, widened);
    QCOMPARE(t[qv::kColIdleTime].shown, 0);
    QCOMPARE(t[qv::kColIdleTime].width, 120);  // hidden columns keep what they had
    QVERIFY(f.settings.layout.listFontValid != 0);
    QCOMPARE(QString::fromStdString(f.settings.layout.listFont.FaceName()), QString("Courier"));
    // A rebuild from the written table gives the same columns in the same order.
    f.view->RebuildColumns();
    QCOMPARE(f.view->ColumnIdAt(0), static_cast<int>(qv::kColMessageType));
    QCOMPARE(f.view->ColumnIdAt(1), static_cast<int>(qv::kColNumber));
    QCOMPARE(header->sectionSize(2), widened);
    // A new list takes the saved font.
    CPLLogView second(f.doc, f.settings);
    QCOMPARE(second.font().family(), f.view->font().family());
  }
};

QTEST_MAIN(LogViewListTest)
#include "log_view_list_test.moc"
