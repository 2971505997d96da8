/*
 * Shows the capture's PD messages as a table over a CPLLogModel painted by a CPLLogDelegate, and
 * keeps the view's own state around them: copies of the find and display-filter criteria, the sort
 * column and direction, the right-clicked row and the widths fitted to the time columns.
 * AppendNewRows lists what the store gained since the last call. Lookups, painting and menus call
 * it first whenever the store has dropped packets, so no row is read after its packet is gone.
 * Column layout and list font are read from qv::AppSettings and written back to it. Markers and
 * the time origin are changed on CPLDoc and reported through signals.
 */
#include "app/views/pl_log_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "app/dialogs/font_settings.h"
#include "app/views/pl_log_delegate.h"
#include "app/views/pl_log_model.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"
#include "core/settings/app_settings.h"
#include "core/tools/column_order_model.h"
#include "core/util/strfmt.h"

CPLLogView::CPLLogView(CPLDoc& doc, qv::AppSettings& settings, QWidget* parent, bool documentLoading)
    : QTableView(parent), doc(doc), settings(settings) {
  // The model is created first because the delegate keeps references to it and to the header.
  listModel = new CPLLogModel(doc, this);
  setModel(listModel);
  delegate = new CPLLogDelegate(*listModel, *horizontalHeader(), this);
  setItemDelegate(delegate);
  // The delegate points at the member copy findCriteria, which SetFindCriteria later overwrites in
  // place.
  delegate->SetFindCriteria(&findCriteria);

  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setShowGrid(true);
  setCornerButtonEnabled(false);
  // Scrolling by whole rows makes the vertical scroll bar's value a row number, which
  // EnsureRowVisible relies on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = horizontalHeader();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setSortIndicatorShown(true);
  // Section -1 shows no sort indicator until a column is sorted.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  if (settings.layout.listFontValid != 0) setFont(qv::LogFontToQFont(settings.layout.listFont));
  ApplyRowHeight();

  connect(header, &QHeaderView::sectionClicked, this, &CPLLogView::OnHeaderClicked);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  // The header's own menu lists every column for showing or hiding.
  connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& at) {
    QMenu menu(this);
    FillHeaderMenu(menu);
    menu.exec(header->mapToGlobal(at));
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CPLLogView::OnSelectionChanged);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    const CCCPacket* p = listModel->PacketAt(index.row());
    // A double-click reports the message's display time, not its store time.
    if (p != nullptr) emit packetActivated(this->doc.store.DisplayTime(p->time));
  });

  // While a document loads, only the columns and the sort indicator are set up and no rows are
  // listed here; otherwise RebuildColumns also lists what the store already holds.
  if (documentLoading) {
    SetUpColumns();
    ShowSortIndicator();
  } else {
    RebuildColumns();
  }
}

CPLLogView::~CPLLogView() = default;

void CPLLogView::ApplyRowHeight() {
  verticalHeader()->setMinimumSectionSize(1);
  // The row height is the font's height plus 4, as in the delegate's sizeHint: a 13-pixel font
  // gives 17-pixel rows.
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
}

void CPLLogView::SetListFont(const QFont& f) {
  // Columns keep showing what they showed: widths follow the change of the font's text widths.
  static const QString kSample =
      QStringLiteral("0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz");
  // Example: a sample measuring 400 pixels before and 500 after gives a ratio of 1.25, so an
  // 80-pixel column becomes 100, never below the section's size hint. The max with 1 keeps the
  // division defined.
  const int before = std::max(1, fontMetrics().horizontalAdvance(kSample));
  setFont(f);
  ApplyRowHeight();
  const double ratio = static_cast<double>(fontMetrics().horizontalAdvance(kSample)) / before;
  QHeaderView* header = horizontalHeader();
  for (int i = 0; i < header->count(); ++i) {
    const int scaled = static_cast<int>(std::lround(header->sectionSize(i) * ratio));
    header->resizeSection(i, std::max(scaled, header->sectionSizeHint(i)));
  }
  // Clearing the fitted widths lets FitTimeColumns measure the time columns again in the new font.
  fittedWidth.fill(0);
  FitTimeColumns();
  viewport()->update();
}

void CPLLogView::FitTimeColumns() {
  QHeaderView* header = horizontalHeader();
  const QFontMetrics metrics(font());
  const int ids[] = {qv::kColTimestamp, qv::kColIdleTime};
  // fittedWidth holds one width for each entry of ids, in the same order, so it must not have more
  // entries than ids.
  for (size_t k = 0; k < fittedWidth.size(); ++k) {
    const int logical = listModel->ListColumnOf(ids[k]);
    if (logical < 0) continue;
    // Widths, not lengths: " 9s" and "16s" have as many characters, but a digit is wider than the pad.
    const QString text = QString::fromStdString(qv::FormatTimeSpan(listModel->WidestTimeSpan(ids[k])));
    const int slack =
        header->visualIndex(logical) == 0 ? CPLLogDelegate::kFirstCellSlack : CPLLogDelegate::kCellSlack;
    // Example: a widest text 60 pixels wide, in a column that is not first, needs 60 + 12 + 2 = 74
    // pixels.
    const int need = metrics.horizontalAdvance(text) + slack + 2;
    // A column is widened once for each wider text, so a user may still narrow it by hand.
    if (need <= fittedWidth[k]) continue;
    fittedWidth[k] = need;
    if (header->sectionSize(logical) < need) header->resizeSection(logical, need);
  }
}

void CPLLogView::RebuildColumns() {
  // The selection is remembered by the packet's index, because SetUpColumns empties the rows and
  // the row numbers change.
  const CCCPacket* selected = SelectedPacket();
  const int32_t rememberedIndex = selected != nullptr ? selected->index : -1;
  SetUpColumns();
  AppendNewRows();
  ReapplySort();
  ShowSortIndicator();
  if (rememberedIndex >= 0) SelectPacketIndex(rememberedIndex);
}

void CPLLogView::SetUpColumns() {
  const bool reverse = settings.vbusCurrDirReverse;
  findCriteria.reverseCurrent = reverse;
  filterCriteria.reverseCurrent = reverse;
  // The model gets the ids already in display order, so each logical section is moved to the same
  // visual position and the header's order matches the model's.
  const std::vector<int> ids = qv::ColumnsInDisplayOrder(settings.columns, true);
  clearSelection();
  listModel->SetColumns(ids, reverse);
  delegate->Invalidate();
  QHeaderView* header = horizontalHeader();
  for (size_t i = 0; i < ids.size(); ++i) {
    const int logical = static_cast<int>(i);
    if (header->visualIndex(logical) != logical) header->moveSection(header->visualIndex(logical), logical);
    // Widths come from settings; a negative width is taken as 0.
    header->resizeSection(logical, std::max(0, settings.columns[static_cast<size_t>(ids[i])].width));
  }
  // AppendNewRows does nothing until the columns have been set up once.
  built = true;
  contextRow = -1;
  fittedWidth.fill(0);
}

void CPLLogView::ResetRows() {
  // Unlike DropRows, this also forgets the sort column and the fitted time-column widths.
  sortedColumnId = -1;
  ShowSortIndicator();
  fittedWidth.fill(0);
  DropRows();
}

void CPLLogView::DropRows() {
  // The selection and the current index are cleared before the model empties, so nothing refers to
  // a removed row, and listeners are told that nothing is selected.
  clearSelection();
  selectionModel()->clearCurrentIndex();
  contextRow = -1;
  listModel->Clear();
  delegate->Invalidate();
  emit packetSelected(nullptr);
}

void CPLLogView::AppendNewRows() {
  if (!built) return;
  const int before = listModel->rowCount();
  // Validity is read before Append, because Append acknowledges the removal and clears the rows
  // itself.
  const bool valid = listModel->RowsValid();
  if (!valid) {
    // The store dropped packets some rows point to: let go of them before anything reads a row.
    clearSelection();
    selectionModel()->clearCurrentIndex();
    contextRow = -1;
    delegate->Invalidate();
    emit packetSelected(nullptr);
  }
  bool building = false;
  // The callback is called only during a file load, so building records that a progress text was
  // shown.
  listModel->Append([this, &building](int percent) {
    building = true;
    emit statusText(QString::fromStdString(qv::Format("Building PD Messages... %d%%", percent)));
  });
  // The progress is over: the status line is the window's again, never a stale "... 100%".
  if (building) emit buildFinished();
  const int n = listModel->rowCount();
  // New rows go to the end unsorted (and a trimmed store relists in store order): the sort is over.
  if (sortedColumnId >= 0 && (!valid || (before > 0 && n > before))) {
    sortedColumnId = -1;
    ShowSortIndicator();
  }
  FitTimeColumns();
  const bool recording = recordingActive && recordingActive();
  // Auto-scroll needs the setting, a recordingActive callback that returns true, and a row count
  // that changed since the last call; autoScrollSeen is updated every time, so each growth scrolls
  // once.
  if (settings.pdMessageAutoScroll && recording && n != 0 && n != autoScrollSeen) EnsureRowVisible(n - 1);
  autoScrollSeen = n;
}

void CPLLogView::SetFindCriteria(const CFindCriteria& criteria) {
  // The copy's reverseCurrent is set to the model's, whatever the caller's criteria held.
  findCriteria = criteria;
  findCriteria.reverseCurrent = listModel->ReverseCurrent();
  delegate->SetFindCriteria(&findCriteria);
  viewport()->update();
}

void CPLLogView::SetDisplayFilter(const CFindCriteria* criteria) {
  filterOn = criteria != nullptr;
  if (criteria != nullptr) {
    // Turning the filter off keeps the last filterCriteria but gives the model no pointer.
    filterCriteria = *criteria;
    filterCriteria.reverseCurrent = listModel->ReverseCurrent();
  }
  // The selected message stays selected when the new filter lists it.
  listModel->SetFilter(filterOn ? &filterCriteria : nullptr);
  RefillRows();
}

void CPLLogView::RefillRows() {
  // The selected packet is taken before DropRows clears the selection, and it is found again among
  // the refilled rows.
  const CCCPacket* selected = SelectedPacket();
  DropRows();
  AppendNewRows();
  ReapplySort();
  const int row = listModel->RowOf(selected);
  if (row >= 0) {
    SelectRow(row);
    EnsureRowVisible(row);
  }
}

bool CPLLogView::FindNext() { return Find(+1); }
bool CPLLogView::FindPrev() { return Find(-1); }

bool CPLLogView::Find(int direction) {
  // Lists the current rows first when the store has dropped packets, so the search never walks
  // stale rows.
  if (!listModel->RowsValid()) AppendNewRows();
  bool wrapped = false;
  // The search starts from the selected row (-1 when none) and wraps only when findWrapAround is
  // set; wrapped reports whether it did.
  const int row = findCriteria.FindRow([this](int r) -> const CCCPacket* { return listModel->PacketAt(r); },
                                       listModel->rowCount(), SelectedRow(), direction,
                                       settings.findWrapAround, &wrapped);
  if (row < 0) {
    ShowText(QStringLiteral("Message Not Found."));
    return false;
  }
  if (wrapped && showNote)
    showNote(direction > 0 ? QStringLiteral("Find passed the last message and went on from the first.")
                           : QStringLiteral("Find passed the first message and went on from the last."));
  SelectRow(row);
  EnsureRowVisible(row);
  return true;
}

bool CPLLogView::GoToMessage(int64_t number) {
  if (!listModel->RowsValid()) AppendNewRows();
  // Numbers outside 0..INT32_MAX cannot be packet indexes here and count as not listed.
  const int row = number < 0 || number > INT32_MAX ? -1 : listModel->RowOfIndex(static_cast<int32_t>(number));
  if (row < 0) {
    ShowText(filterOn ? QStringLiteral("Message #%1 is not listed (display filter on).").arg(number)
                      : QStringLiteral("Message #%1 is not in the list.").arg(number));
    return false;
  }
  clearSelection();
  SelectRow(row);
  EnsureRowVisible(row);
  setFocus();
  return true;
}

void CPLLogView::ShowText(const QString& text) {
  if (showMessage) {
    showMessage(text);
    return;
  }
  // Without a showMessage callback, the text goes to a message box.
  QMessageBox::information(this, QString(), text);
}

void CPLLogView::SelectRow(int row) {
  // columnAt(0) is the column at the left edge, or -1 for an empty header, so the current index
  // goes to the leftmost visible column or to column 0.
  const int column = std::max(0, columnAt(0));
  selectionModel()->setCurrentIndex(listModel->index(row, column),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CPLLogView::SelectPacketIndex(int64_t index) {
  const int row = listModel->RowOfIndex(static_cast<int32_t>(index));
  if (row < 0) return;
  clearSelection();
  SelectRow(row);
  EnsureRowVisible(row);
}

void CPLLogView::OnSelectionChanged() {
  const CCCPacket* p = SelectedPacket();
  emit packetSelected(p);
}

int CPLLogView::SelectedRow() const {
  // No row counts as selected while the rows may point at dropped packets; with single selection,
  // the first selected row is the only one.
  if (!listModel->RowsValid()) return -1;
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

const CCCPacket* CPLLogView::SelectedPacket() const { return listModel->PacketAt(SelectedRow()); }

int CPLLogView::RowCount() const { return listModel->rowCount(); }

const CCCPacket* CPLLogView::PacketAtRow(int row) const { return listModel->PacketAt(row); }

int CPLLogView::ColumnIdAt(int listColumn) const {
  const std::vector<int>& ids = listModel->Columns();
  return listColumn >= 0 && listColumn < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(listColumn)]
                                                                      : -1;
}

QString CPLLogView::CellText(int row, int columnId) const {
  return listModel->CellText(row, listModel->ListColumnOf(columnId));
}

QColor CPLLogView::RowBackground(int row) const { return listModel->Background(row, row == SelectedRow()); }

QColor CPLLogView::RowTextColor(int row) const {
  return listModel->TextColor(row, palette().color(QPalette::Text));
}

bool CPLLogView::SelectPacket(const CCCPacket* packet) {
  if (!listModel->RowsValid()) AppendNewRows();
  const int row = listModel->RowOf(packet);
  if (row < 0) return false;
  SelectRow(row);
  EnsureRowVisible(row);
  return true;
}

void CPLLogView::EnsureRowVisible(int row) {
  const int n = listModel->rowCount();
  if (row < 0 || row >= n) return;
  // Rows appended a moment ago are not in the scroll range until the view lays them out.
  updateGeometries();
  // Vertically only, by whole rows: the row, the one after it and the one before it.
  const int lo = row > 0 ? row - 1 : row;
  const int hi = row + 1 < n ? row + 1 : row;
  // All rows share the default section size, because the vertical header is fixed.
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  const int visible = std::max(1, viewport()->height() / rowHeight);
  QScrollBar* bar = verticalScrollBar();
  int first = bar->value();
  if (hi >= first + visible) first = hi - visible + 1;
  if (lo < first) first = lo;
  bar->setValue(first);
}

void CPLLogView::OnHeaderClicked(int logicalIndex) { SortByColumnId(ColumnIdAt(logicalIndex)); }

void CPLLogView::SortByColumnId(int columnId) {
  if (columnId < 0) return;
  if (!listModel->RowsValid()) AppendNewRows();
  // A second click on the last sorted column turns ascending into descending, and any other click
  // sorts ascending. lastSortColumn survives an append that cancels the sort, so the next click on
  // that column still toggles.
  const bool descending = columnId == lastSortColumn && !lastSortDescending;
  const CCCPacket* selected = SelectedPacket();
  const int32_t rememberedIndex = selected != nullptr ? selected->index : -1;
  clearSelection();
  selectionModel()->clearCurrentIndex();
  listModel->Sort(columnId, descending);
  delegate->Invalidate();
  lastSortColumn = columnId;
  lastSortDescending = descending;
  sortedColumnId = columnId;
  sortedDescending = descending;
  ShowSortIndicator();
  if (rememberedIndex >= 0) SelectPacketIndex(rememberedIndex);
}

void CPLLogView::ReapplySort() {
  // The rows stay in the order they were sorted in while that column is still shown.
  if (sortedColumnId < 0) return;
  // A sort column that is no longer shown ends the sort without reordering the rows.
  if (listModel->ListColumnOf(sortedColumnId) < 0) {
    sortedColumnId = -1;
    return;
  }
  listModel->Sort(sortedColumnId, sortedDescending);
  delegate->Invalidate();
}

void CPLLogView::ShowSortIndicator() {
  // Logical index -1 removes the indicator.
  const int logical = sortedColumnId >= 0 ? listModel->ListColumnOf(sortedColumnId) : -1;
  horizontalHeader()->setSortIndicator(logical, sortedDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QModelIndex CPLLogView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const int n = listModel->rowCount();
  // Home and End jump to the first and last row, keeping the current column or, without one, the
  // leftmost visible column; other moves are the table's own.
  if ((action == MoveHome || action == MoveEnd) && n > 0) {
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : std::max(0, columnAt(0));
    return listModel->index(action == MoveHome ? 0 : n - 1, column);
  }
  return QTableView::moveCursor(action, modifiers);
}

// An out-of-range row becomes -1, so ContextPacket then returns null.
void CPLLogView::SetContextRow(int row) { contextRow = row >= 0 && row < listModel->rowCount() ? row : -1; }

CCCPacket* CPLLogView::ContextPacket() const { return listModel->PacketAt(contextRow); }

// Every marker change ends here: the document is told, the list is repainted, and the owner hears
// of both a modification and changed markers.
void CPLLogView::MarkersTouched() {
  doc.NoteMarkersChanged();
  viewport()->update();
  emit modified();
  emit markersChanged();
}

void CPLLogView::SetMarker() {
  CCCPacket* p = ContextPacket();
  // A marker that is already set (or already clear, below) is left alone, so no modification is
  // reported.
  if (p == nullptr || p->marked) return;
  p->marked = true;
  MarkersTouched();
}

void CPLLogView::ClearMarker() {
  CCCPacket* p = ContextPacket();
  if (p == nullptr || !p->marked) return;
  p->marked = false;
  MarkersTouched();
}

void CPLLogView::ClearAllMarkers() {
  if (!listModel->RowsValid()) return;
  // Only listed messages: a message the display filter hides keeps its marker.
  bool any = false;
  for (CCCPacket* p : listModel->Rows()) {
    // any is taken from each packet's state before that packet is cleared.
    any = any || p->marked;
    p->marked = false;
  }
  if (any) MarkersTouched();
}

void CPLLogView::SetMarkerA() {
  CCCPacket* p = ContextPacket();
  if (p == nullptr) return;
  doc.SetMarkerA(p);
  MarkersTouched();
}

void CPLLogView::ClearMarkerA() {
  // Marker A is cleared from here only while its message is listed, matching the menu item's
  // enabled state.
  if (listModel->RowOf(doc.store.MarkerA()) < 0) return;
  doc.SetMarkerA(nullptr);
  MarkersTouched();
}

void CPLLogView::SetMarkerB() {
  CCCPacket* p = ContextPacket();
  if (p == nullptr) return;
  doc.SetMarkerB(p);
  MarkersTouched();
}

void CPLLogView::ClearMarkerB() {
  if (listModel->RowOf(doc.store.MarkerB()) < 0) return;
  doc.SetMarkerB(nullptr);
  MarkersTouched();
}

void CPLLogView::SetOriginAbsolute() { SetTimeOrigin(0, false); }

void CPLLogView::SetOriginCurrent() {
  const CCCPacket* p = ContextPacket();
  if (p == nullptr) return;
  SetTimeOrigin(static_cast<int64_t>(p->time), false);
}

void CPLLogView::SetTimeOrigin(int64_t t, bool relative) {
  // The context packet is captured before RefillRows, whose DropRows resets contextRow, and its
  // row is found again afterwards.
  const CCCPacket* context = ContextPacket();
  // The document returns the shift it applied, which is passed on through timeOriginShifted.
  const int64_t shift = doc.SetTimeOrigin(t, relative);
  emit timeOriginShifted(shift);
  emit modified();
  // Every row is rebuilt with times relative to the new origin.
  RefillRows();
  const int row = listModel->RowOf(context);
  contextRow = row;
  if (row >= 0) EnsureRowVisible(row);
}

void CPLLogView::SaveColumnLayout() {
  QHeaderView* header = horizontalHeader();
  for (int id = 0; id < qv::kColumnCount; ++id) {
    qv::ColumnInfo& info = settings.columns[static_cast<size_t>(id)];
    const int logical = listModel->ListColumnOf(id);
    // A column that is not shown keeps its stored width and order; only shown columns take the
    // header's current size and visual position.
    if (logical < 0) {
      info.shown = 0;
      continue;
    }
    info.shown = 1;
    info.width = header->sectionSize(logical);
    info.order = header->visualIndex(logical);
  }
  settings.layout.listFont = qv::QFontToLogFont(font());
  settings.layout.listFontValid = 1;
}

void CPLLogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // A right click sets the context row before the table handles the press, so the menu that
    // follows acts on the row under the mouse.
    const QModelIndex index = indexAt(event->position().toPoint());
    contextRow = index.isValid() ? index.row() : -1;
  }
  QTableView::mousePressEvent(event);
}

void CPLLogView::contextMenuEvent(QContextMenuEvent* event) {
  // A menu opened from the keyboard keeps the context row that was set earlier.
  if (event->reason() == QContextMenuEvent::Mouse) {
    const QModelIndex index = indexAt(event->pos());
    contextRow = index.isValid() ? index.row() : -1;
  }
  QMenu menu(this);
  FillContextMenu(menu);
  menu.exec(event->globalPos());
}

void CPLLogView::FillContextMenu(QMenu& menu) {
  // Relisting first keeps the context packet and the marker checks away from dropped packets.
  if (!listModel->RowsValid()) AppendNewRows();
  const CCCPacket* p = ContextPacket();
  const std::vector<CCCPacket*>& rows = listModel->Rows();
  const bool anyMarked = std::any_of(rows.begin(), rows.end(), [](const CCCPacket* r) { return r->marked; });
  // Each entry is connected to a member command of this view; a disabled entry cannot be
  // triggered.
  auto add = [this](QMenu* on, const char* text, bool enabled, void (CPLLogView::*command)()) {
    QAction* a = on->addAction(QString::fromUtf8(text));
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, command);
  };
  add(&menu, "Set Marker", p != nullptr && !p->marked, &CPLLogView::SetMarker);
  add(&menu, "Clear Marker", p != nullptr && p->marked, &CPLLogView::ClearMarker);
  add(&menu, "Clear All Markers", anyMarked, &CPLLogView::ClearAllMarkers);
  menu.addSeparator();
  add(&menu, "Set Marker A", p != nullptr, &CPLLogView::SetMarkerA);
  add(&menu, "Clear Marker A", listModel->RowOf(doc.store.MarkerA()) >= 0, &CPLLogView::ClearMarkerA);
  add(&menu, "Set Marker B", p != nullptr, &CPLLogView::SetMarkerB);
  add(&menu, "Clear Marker B", listModel->RowOf(doc.store.MarkerB()) >= 0, &CPLLogView::ClearMarkerB);
  menu.addSeparator();
  QMenu* origin = menu.addMenu(QStringLiteral("Set Time Stamp Origin"));
  add(origin, "Absolute", true, &CPLLogView::SetOriginAbsolute);
  add(origin, "Current Position", p != nullptr, &CPLLogView::SetOriginCurrent);
  menu.addSeparator();
  QAction* columns = menu.addAction(QStringLiteral("Column Settings"));
  connect(columns, &QAction::triggered, this, &CPLLogView::columnSettingsRequested);
}

void CPLLogView::FillHeaderMenu(QMenu& menu) {
  // The entries follow the order model's rows, built from the current column settings.
  CColumnOrderModel model;
  model.Open(settings.columns);
  for (int row = 0; row < model.RowCount(); ++row) {
    const int id = model.ColumnAt(row);
    QAction* a = menu.addAction(QString::fromUtf8(qv::GetColumnLongTitle(id)));
    a->setCheckable(true);
    a->setChecked(model.IsShown(id));
    a->setEnabled(id != 0);  // the model keeps column 0 shown
    connect(a, &QAction::toggled, this, [this, id](bool on) { SetColumnShown(id, on); });
  }
  menu.addSeparator();
  QAction* columns = menu.addAction(QStringLiteral("Column Settings"));
  connect(columns, &QAction::triggered, this, &CPLLogView::columnSettingsRequested);
}

void CPLLogView::SetColumnShown(int columnId, bool shown) {
  SaveColumnLayout();  // widths and a dragged order first, as the dialog starts from them
  CColumnOrderModel model;
  model.Open(settings.columns);
  for (int row = 0; row < model.RowCount(); ++row)
    if (model.ColumnAt(row) == columnId) model.SetSelectedRows({row});
  if (shown)
    model.Show();
  else
    model.Hide();
  // The result goes back to settings, and RebuildColumns lists the rows again under the new
  // columns.
  model.StoreTo(settings.columns);
  RebuildColumns();
}

void CPLLogView::paintEvent(QPaintEvent* event) {
  // Rows never outlive their packets: empty the list before drawing when the store dropped some.
  if (!listModel->RowsValid()) AppendNewRows();
  // The cached find hit is dropped on every paint, so each paint matches packets against the
  // current criteria afresh.
  delegate->Invalidate();
  QTableView::paintEvent(event);
  const QModelIndex current = currentIndex();
  // The focus frame is drawn only when the view has focus and the current index lies in the
  // selected row; it spans the viewport's whole width in the selection colour.
  if (!hasFocus() || !current.isValid() || SelectedRow() != current.row()) return;
  const int top = rowViewportPosition(current.row());
  const int height = rowHeight(current.row());
  QStylePainter painter(viewport());
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = QRect(0, top, viewport()->width(), height).adjusted(0, 0, -1, -1);
  option.backgroundColor = QColor(100, 100, 255);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
