#pragma once
// CPLLogModel: the rows of the PD message list. A row is a packet pointer into the capture store; a cell's
// text is rendered when it is asked for, never when the row is added. Appending walks the store from the
// remembered index and fills each message's idle time on the way, listed or not.
//
// Threads: UI thread only; Append holds the store's lock while it walks.
#include <QAbstractTableModel>
#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/pd/idle_time.h"
#include "core/settings/column_info.h"

class CPLDoc;
struct CCCPacket;
class CFindCriteria;

class CPLLogModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CPLLogModel(CPLDoc& doc, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The shown column ids in list column order; resets the model and empties the rows.
  void SetColumns(const std::vector<int>& columnIds, bool reverseCurrent);
  const std::vector<int>& Columns() const { return columns; }
  int ListColumnOf(int columnId) const;  // -1 when not shown
  bool ReverseCurrent() const { return reverseCurrent; }

  // Display filter: null = off. Does not refill by itself.
  void SetFilter(const CFindCriteria* filter) { this->filter = filter; }

  // Drops every row and starts over from store index 0.
  void Clear();
  // Appends what the store holds from the next store index on. Reports progress through `progress` (the
  // percentage, only when it changes) when given. Returns the number of rows added.
  int Append(const std::function<void(int percent)>& progress = {});

  CCCPacket* PacketAt(int row) const;
  int RowOf(const CCCPacket* packet) const;   // first row of this packet, -1 when not listed
  int RowOfIndex(int32_t packetIndex) const;  // first row whose packet has this index, -1 when none
  const std::vector<CCCPacket*>& Rows() const { return rows; }

  // The text of a cell as shown (long texts shortened as qv::ShortenListText does); "" for a column not
  // shown.
  QString CellText(int row, int listColumn) const;
  QString CellTextById(const CCCPacket& p, int columnId) const;
  // Colours of a row by the message's state (selected, markers, error, reset, marked, alternating).
  QColor Background(int row, bool selected) const;
  QColor TextColor(int row, const QColor& normal) const;

  // Reorders the rows by a column's sort key or text; stable for equal keys.
  void Sort(int columnId, bool descending);

  // False while the store has removed packets the rows may still point to.
  bool RowsValid() const;

  // The largest magnitude among the listed rows' values of a time-span column (Timestamp, Idle Time), in
  // µs; 0 for other columns. The column's widest text is the text of this value.
  int64_t WidestTimeSpan(int columnId) const;

 private:
  void AppendOne(CCCPacket& p);

  CPLDoc& doc;
  std::vector<int> columns;
  std::array<int, qv::kColumnCount> position{};
  bool reverseCurrent = false;
  const CFindCriteria* filter = nullptr;
  std::vector<CCCPacket*> rows;
  int64_t nextStoreIndex = 0;
  qv::CIdleTimeTracker idle;
  uint64_t widestTimestamp = 0;
  uint64_t widestIdle = 0;
  mutable std::string scratch;
};
