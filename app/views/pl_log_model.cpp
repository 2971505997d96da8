/*
 * Lists the capture store's packets as a flat table model whose rows are pointers into doc.store.
 * Append fills the rows incrementally under the store's lock; Clear and SetColumns empty them and
 * restart the walk at store index 0. Cell text, row colours and sort keys are computed from the
 * packet when they are asked for, and position maps each column id to its list column. While the
 * store reports removed packets, PacketAt, RowOf and Sort treat the rows as gone until the next
 * Append acknowledges the removal and clears them.
 */
#include "app/views/pl_log_model.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "core/capture/capture_records.h"
#include "core/capture/pl_doc.h"
#include "core/pd/pd_columns.h"
#include "core/tools/find_criteria.h"
#include "core/util/huge_pages.h"

namespace {

// Code unit order of the texts: UTF-8 bytes compare as unsigned, which keeps code point order.
bool TextLess(const std::string& a, const std::string& b) { return a < b; }

// Negates through uint64_t so that INT64_MIN yields 2^63 instead of overflowing; that value
// exceeds INT64_MAX, and WidestTimeSpan clamps it.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

}  // namespace

CPLLogModel::CPLLogModel(CPLDoc& doc, QObject* parent) : QAbstractTableModel(parent), doc(doc) {
  // Every column id counts as not shown until SetColumns maps it.
  position.fill(-1);
}

int CPLLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int CPLLogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant CPLLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return CellText(index.row(), index.column());
    case Qt::BackgroundRole:
      return Background(index.row(), false);
    // An invalid colour is passed as normal, so it comes back when the packet has no special text
    // colour; then no foreground is given and the view's palette applies.
    case Qt::ForegroundRole: {
      QColor c = TextColor(index.row(), QColor());
      return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
      return {};
  }
}

QVariant CPLLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(qv::GetColumnShortTitle(columns[section]));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

// Each id must be below qv::kColumnCount, since it indexes position. Rows and the store index are
// reset together, so the next Append relists the whole store under the new columns.
void CPLLogModel::SetColumns(const std::vector<int>& columnIds, bool reverse) {
  beginResetModel();
  columns = columnIds;
  position.fill(-1);
  for (size_t i = 0; i < columns.size(); ++i) position[static_cast<size_t>(columns[i])] = static_cast<int>(i);
  reverseCurrent = reverse;
  rows.clear();
  nextStoreIndex = 0;
  widestTimestamp = widestIdle = 0;
  endResetModel();
}

int CPLLogModel::ListColumnOf(int columnId) const {
  if (columnId < 0 || columnId >= static_cast<int>(position.size())) return -1;
  return position[static_cast<size_t>(columnId)];
}

void CPLLogModel::Clear() {
  // Row removal is only announced for a non-empty list, because an empty list would hand
  // beginRemoveRows a last row of -1.
  if (!rows.empty()) {
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    rows.clear();
    endRemoveRows();
  }
  // Resetting the store index makes the next Append walk from the start and reset the idle
  // tracker.
  nextStoreIndex = 0;
  widestTimestamp = widestIdle = 0;
}

int CPLLogModel::Append(const std::function<void(int)>& progress) {
  CCaptureStore& store = doc.store;
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  // Acknowledging before clearing means each removal is handled once, and the rows that pointed at
  // dropped packets are gone before any new row is added.
  if (store.PacketsRemoved()) {
    store.AcknowledgeRemoved();
    Clear();
  }
  // The count is read once under the lock; packets stored after this are picked up by the next
  // Append.
  const int64_t count = store.PacketCount();
  // The origin may have been read from the file after the list was emptied: take it when starting over.
  if (nextStoreIndex == 0) idle.Reset(store.TimeOrigin());
  // A first fill (a whole file's rows) takes one allocation, faulted in at once: growing by doubling copies
  // the pointers of a large file twice, and its pages one fault at a time cost more than the copying. A live
  // tick's few rows need neither.
  std::vector<CCCPacket*> pending;
  if (rows.empty()) {
    pending.reserve(static_cast<size_t>(std::max<int64_t>(count - nextStoreIndex, 0)));
    qv::PopulateForWrite(pending.data(), pending.capacity() * sizeof(CCCPacket*));
  }
  int lastPercent = -1;
  // Progress is reported only while a file loads; with a running capture or no callback, nothing
  // is reported. Example: with 2000 packets, the first packet reports 0 and the last reports 100,
  // and each percentage is reported once.
  const bool loading = !doc.captureRunning && progress;
  while (nextStoreIndex < count) {
    CCCPacket* p = store.PacketAt(nextStoreIndex);
    // A missing packet stops the walk without advancing the index, so the next Append tries that
    // slot again.
    if (p == nullptr) break;
    ++nextStoreIndex;
    if (loading) {
      const int percent = static_cast<int>(nextStoreIndex * 100 / count);
      if (percent != lastPercent) progress(percent);
      lastPercent = percent;
    }
    // Every message counts for the idle time of the next, listed or not.
    idle.Apply(*p);
    if (filter != nullptr && !filter->PassDisplayFilter(p)) continue;
    // With no columns nothing is listed, yet the store index and the idle tracker still move on,
    // so those packets return only after SetColumns or Clear.
    if (columns.empty()) continue;
    pending.push_back(p);
    widestTimestamp = std::max(widestTimestamp, Magnitude(store.DisplayTime(p->time)));
    widestIdle = std::max(widestIdle, Magnitude(static_cast<int64_t>(p->idleTime)));
  }
  const int added = static_cast<int>(pending.size());
  if (added > 0) {
    const int first = static_cast<int>(rows.size());
    beginInsertRows(QModelIndex(), first, first + added - 1);
    // Swapping hands a first fill's buffer over without copying it.
    if (rows.empty())
      rows.swap(pending);
    else
      rows.insert(rows.end(), pending.begin(), pending.end());
    endInsertRows();
  }
  return added;
}

int64_t CPLLogModel::WidestTimeSpan(int columnId) const {
  const uint64_t v = columnId == qv::kColTimestamp  ? widestTimestamp
                     : columnId == qv::kColIdleTime ? widestIdle
                                                    : 0;
  return static_cast<int64_t>(std::min<uint64_t>(v, INT64_MAX));
}

bool CPLLogModel::RowsValid() const { return !doc.store.PacketsRemoved(); }

// Returns null for a row out of range, and for every row while the store has dropped packets, so
// callers never read a pointer to a dropped packet.
CCCPacket* CPLLogModel::PacketAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows.size()) || !RowsValid()) return nullptr;
  return rows[static_cast<size_t>(row)];
}

int CPLLogModel::RowOf(const CCCPacket* packet) const {
  if (packet == nullptr || !RowsValid()) return -1;
  auto it = std::find(rows.begin(), rows.end(), packet);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int CPLLogModel::RowOfIndex(int32_t packetIndex) const {
  if (!RowsValid()) return -1;
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r]->index == packetIndex) return static_cast<int>(r);
  return -1;
}

// Renders into the shared scratch buffer, which every call clears first; the QString made from it
// holds its own copy.
QString CPLLogModel::CellTextById(const CCCPacket& p, int columnId) const {
  scratch.clear();
  qv::AppendColumnText(scratch, p, columnId, reverseCurrent);
  qv::ShortenListText(scratch);
  return QString::fromUtf8(scratch.data(), static_cast<qsizetype>(scratch.size()));
}

QString CPLLogModel::CellText(int row, int listColumn) const {
  const CCCPacket* p = PacketAt(row);
  if (p == nullptr || listColumn < 0 || listColumn >= static_cast<int>(columns.size())) return {};
  return CellTextById(*p, columns[static_cast<size_t>(listColumn)]);
}

// The first matching case wins: a message that is marker A and also invalid shows the marker-A
// colour.
QColor CPLLogModel::Background(int row, bool selected) const {
  if (selected) return QColor(100, 100, 255);
  const CCCPacket* p = PacketAt(row);
  if (p != nullptr) {
    // The markers follow their messages, wherever sorting has put them.
    if (p == doc.store.MarkerA()) return QColor(255, 128, 0);
    if (p == doc.store.MarkerB()) return QColor(255, 0, 128);
    if (qv::IsInvalidPacket(*p)) return QColor(255, 0, 0);
    if (p->IsReset()) return QColor(255, 255, 0);
    if (p->marked) return QColor(200, 200, 0);
    if (p->recovered) return QColor(190, 225, 255);  // decoded only by the tolerant path
  }
  return row % 2 == 0 ? QColor(240, 240, 240) : QColor(255, 255, 255);
}

QColor CPLLogModel::TextColor(int row, const QColor& normal) const {
  const CCCPacket* p = PacketAt(row);
  if (p == nullptr) return normal;
  QColor c = normal;
  // A sender port of 1 to 3 sets the colour whatever edgeCount holds; the edgeCount colour shows
  // only for other ports.
  if (p->edgeCount == 0) c = QColor(0, 0, 100);
  switch (p->senderPort) {
    case 1:
      return QColor(0, 0, 255);
    case 2:
      return QColor(0, 100, 100);
    case 3:
      return QColor(100, 100, 0);
    default:
      return c;
  }
}

// Announces the layout change and records the persistent indexes before reordering, then moves
// each one to the row its packet went to. A descending order swaps the comparison's arguments, so
// equal keys keep their current relative order in either direction.
void CPLLogModel::Sort(int columnId, bool descending) {
  if (!RowsValid() || rows.size() < 2) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<CCCPacket*> oldRows = rows;
  // Keys are built once per row, never inside the comparison.
  if (qv::SortsByKey(columnId)) {
    std::vector<std::pair<int64_t, CCCPacket*>> keyed;
    keyed.reserve(rows.size());
    for (CCCPacket* p : rows) keyed.emplace_back(qv::GetColumnSortKey(*p, columnId), p);
    auto less = [descending](const auto& a, const auto& b) {
      return descending ? b.first < a.first : a.first < b.first;
    };
    std::stable_sort(keyed.begin(), keyed.end(), less);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
  } else {
    std::vector<std::pair<std::string, CCCPacket*>> keyed;
    keyed.reserve(rows.size());
    for (CCCPacket* p : rows) keyed.emplace_back(qv::GetColumnText(*p, columnId, false), p);
    auto less = [descending](const auto& a, const auto& b) {
      return descending ? TextLess(b.first, a.first) : TextLess(a.first, b.first);
    };
    std::stable_sort(keyed.begin(), keyed.end(), less);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
  }
  // Persistent indexes (the current cell) follow their packets.
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) {
    // oldRows maps each persistent index's old row to its packet; the packet is always found,
    // since sorting only permutes the rows.
    CCCPacket* p = oldRows[static_cast<size_t>(i.row())];
    auto it = std::find(rows.begin(), rows.end(), p);
    after.append(index(static_cast<int>(it - rows.begin()), i.column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
