#pragma once
// CPLLogView: the PD message list. A virtual table over the capture store: rows are packet pointers appended
// incrementally from the store, texts are rendered only when a cell is painted. It colours rows by message
// state, keeps the user's markers and the time-stamp origin, sorts by a clicked column and steps through the
// find matches.
//
// Threads: UI thread only. Reading the store happens under its lock; rows never outlive their packets: the
// list empties itself (ResetRows, or the store's packets-removed flag) before a row is read again.
#include <QTableView>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/tools/find_criteria.h"

class CPLDoc;
struct CCCPacket;
class CPLLogModel;
class CPLLogDelegate;
class QMenu;
namespace qv {
struct AppSettings;
}

class CPLLogView : public QTableView {
  Q_OBJECT

 public:
  // `documentLoading`: a worker is still filling the document, so nothing of it is read; its rows come with
  // the first AppendNewRows after the worker is done.
  CPLLogView(CPLDoc& doc, qv::AppSettings& settings, QWidget* parent = nullptr, bool documentLoading = false);
  ~CPLLogView() override;

  // Columns from the settings' column table (first display, column settings, current direction change);
  // keeps the selected message selected.
  void RebuildColumns();
  // The document was cleared: drop every row (and the selection and the sort) before the packets go.
  void ResetRows();
  // Appends what the store holds beyond the rows already listed, then auto-scrolls.
  void AppendNewRows();

  bool FindNext();
  bool FindPrev();
  // Selects the message numbered `number` (the # column); false, with a message, when the list has none.
  bool GoToMessage(int64_t number);
  void SetFindCriteria(const CFindCriteria& criteria);
  // Display filter switched on with these criteria, or off (null); refills the list. The selected message
  // stays selected when it is listed again.
  void SetDisplayFilter(const CFindCriteria* criteria);

  // Marker and origin commands act on the context row (the row under the last right-button press).
  void SetMarker();
  void ClearMarker();
  void ClearAllMarkers();
  void SetMarkerA();
  void ClearMarkerA();
  void SetMarkerB();
  void ClearMarkerB();
  void SetOriginAbsolute();
  void SetOriginCurrent();
  // The time origin moves to `t` (relative: by `t`); the rows are rebuilt with the selection and the sort
  // kept. The graph's origin commands come here too.
  void SetTimeOrigin(int64_t t, bool relative);
  void SetContextRow(int row);
  int ContextRow() const { return contextRow; }
  // The context menu ("LogView") for the context row, with each command's enabled state.
  void FillContextMenu(QMenu& menu);
  // The header's context menu: every column with its shown state (the first cannot be hidden), then
  // Column Settings.
  void FillHeaderMenu(QMenu& menu);
  // Shows or hides a column as the column settings dialog would (widths and the dragged order kept).
  void SetColumnShown(int columnId, bool shown);

  // Column widths, shown columns and their order, and the list font back into the settings.
  void SaveColumnLayout();
  // The new font, with every column widened or narrowed in step with it (never below its title), and the
  // time columns fitted to their widest text.
  void SetListFont(const QFont& font);

  // A header click on this column id: ascending, or descending when it was last sorted ascending.
  void SortByColumnId(int columnId);
  // Selects the row of this message (the graph selects one) and makes it visible; false when not listed.
  bool SelectPacket(const CCCPacket* packet);
  const CCCPacket* SelectedPacket() const;
  int SelectedRow() const;
  int RowCount() const;
  const CCCPacket* PacketAtRow(int row) const;
  // The column id at a list column index, -1 when none.
  int ColumnIdAt(int listColumn) const;
  // A cell as shown (after the 260-character rule), and the row's colours.
  QString CellText(int row, int columnId) const;
  QColor RowBackground(int row) const;
  QColor RowTextColor(int row) const;
  // Scrolls so that the row and its neighbours are visible.
  void EnsureRowVisible(int row);
  // Selects the first row of the message with this store index alone and shows it (the graph's double click).
  void SelectPacketIndex(int64_t index);

  // Whether a recording is running (auto scroll follows the last row only then); empty = never.
  std::function<bool()> recordingActive;
  // Shows "Message Not Found." and similar texts; empty = a message box.
  std::function<void(const QString&)> showMessage;
  // A passing note for the status line (a find that wrapped around).
  std::function<void(const QString&)> showNote;

 signals:
  void packetSelected(const CCCPacket* packet);
  // Markers or the time origin changed: the document is modified.
  void modified();
  // Marker A, B or a message marker changed: graphs redraw.
  void markersChanged();
  // The time origin moved by `shift` µs (new - old): graphs keep showing the same data.
  void timeOriginShifted(int64_t shift);
  // A row was double-clicked: graphs centre on this display time.
  void packetActivated(int64_t displayTime);
  void columnSettingsRequested();
  void statusText(const QString& text);
  // A build that showed progress on the status line has ended.
  void buildFinished();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Home and End go to the first and the last message (any column, with or without Ctrl).
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  // The columns of RebuildColumns, without reading a row.
  void SetUpColumns();
  bool Find(int direction);
  void OnSelectionChanged();
  void OnHeaderClicked(int logicalIndex);
  void SelectRow(int row);
  void MarkersTouched();
  // Empties and refills the rows (origin or display filter changed): sort and selected message kept.
  void RefillRows();
  void DropRows();
  // Sorts the rows again by the column they were sorted by, or forgets that sort once the column is gone.
  void ReapplySort();
  void ShowSortIndicator();
  // Widens Timestamp and Idle Time when their widest text got longer than what was fitted last (a user's
  // narrower width stays until then).
  void FitTimeColumns();
  void ApplyRowHeight();
  void ShowText(const QString& text);
  CCCPacket* ContextPacket() const;

  CPLDoc& doc;
  qv::AppSettings& settings;
  CPLLogModel* listModel = nullptr;
  CPLLogDelegate* delegate = nullptr;
  CFindCriteria findCriteria;
  CFindCriteria filterCriteria;
  bool filterOn = false;
  int contextRow = -1;
  int lastSortColumn = -1;
  bool lastSortDescending = false;
  // The sort the rows are in now (-1: store order); shown by the header's indicator.
  int sortedColumnId = -1;
  bool sortedDescending = false;
  std::array<int, 2> fittedWidth{};  // the width each time column was last fitted to: Timestamp, Idle Time
  int autoScrollSeen = 0;
  bool built = false;
};
