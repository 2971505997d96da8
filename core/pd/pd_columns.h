#pragma once
// The column catalogue of the PD message list: one descriptor per column (titles, defaults, reading flag, how
// the list sorts it, its text and sort key), the display order of a column table and the list's shortening
// of long texts. The list view, the CLI and the export read the columns from here only; adding a column is
// one row of the catalogue (and its id below).
//
// Threads: every function here reads the packet only, except that the reading columns (4, 5, 28-31, 37) may
// fill the packet's VBUS/CC snapshot once (see EnsureVbusSnapshot); they may run on the UI thread and on an
// export worker at the same time.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture/capture_records.h"
#include "core/settings/column_info.h"

namespace qv {

enum ColumnId : int {
  kColNumber = 0,
  kColIdleTime = 1,
  kColTimestamp = 2,
  kColPacketLength = 3,
  kColVbusVoltage = 4,
  kColVbusCurrent = 5,
  kColChannel = 6,
  kColOrderedSet = 7,
  kColPowerRole = 8,
  kColDataRole = 9,
  kColCablePlug = 10,
  kColMessageType = 11,
  kColMessageId = 12,
  kColRevision = 13,
  kColNumDataObjects = 14,
  kColExtended = 15,
  kColExHeader = 16,
  kColExChunked = 17,
  kColExChunkNumber = 18,
  kColExRequestChunk = 19,
  kColExDataSize = 20,
  kColDescription = 21,
  kColMessageSize = 22,
  kColHeader = 23,
  kColDataObjects = 24,
  kColPayload = 25,
  kColCrc = 26,
  kColEdges = 27,
  kColCc1Voltage = 28,
  kColCc1Current = 29,
  kColCc2Voltage = 30,
  kColCc2Current = 31,
  kColBmc = 32,
  kColPreambleLength = 33,
  kColUnitInterval = 34,
  kColHexBytes = 35,
  kColAsciiBytes = 36,
  kColVbusPower = 37,
  kColRecovered = 38,
};
static_assert(kColumnCount == 39);
static_assert(sizeof(ColumnInfo) == 12);

enum class ColumnSort : uint8_t { kByKey, kByText };

struct ColumnDescriptor {
  const char* shortTitle;  // list header
  const char* longTitle;   // column settings dialog
  const char* key;         // what scripts name it by: stable, lower case, no spaces
  bool shown;              // default
  int32_t width;           // default, pixels
  int32_t order;           // default display position
  bool reading;            // a VBUS/CC reading: the export writes these apart
  ColumnSort sort;         // what the list orders the rows by
  void (*appendText)(std::string& out, const CCCPacket& p, bool reverseCurrent);
  int64_t (*sortKey)(const CCCPacket& p);  // null: the column has no key (-1)
};

// The descriptor of a column; null for an id outside 0-38.
const ColumnDescriptor* GetColumn(int columnId);

// List header text; "" for an id outside 0-38.
const char* GetColumnShortTitle(int columnId);
// Column settings dialog text; "" for an id outside 0-38.
const char* GetColumnLongTitle(int columnId);
// The key scripts name the column by ("time", "type", "description", ...); "" for an id outside 0-38.
const char* GetColumnKey(int columnId);
// The column whose key, short title or long title is `name`, case ignored; -1 when none.
int FindColumnByName(std::string_view name);
// False (and `out` untouched) for an id outside 0-38.
bool GetColumnDefaults(int columnId, ColumnInfo& out);
ColumnTable GetDefaultColumnTable();

// The VBUS/CC reading columns 4, 5, 28, 29, 30, 31, 37 (the export writes them apart).
bool IsReadingColumn(int columnId);
// True when the list sorts the column by its sort key, false when by its text.
bool SortsByKey(int columnId);

// The column ids of a table in display order: for each order value 0-38 the first column id with that order
// (kFirst: the list, the CSV cells) or every such id, increasing (kAll: the export file), taking shown ones
// only when `shownOnly` and leaving the reading columns out unless `withReadings`. The two differ only on a
// table where columns share an order value.
enum class OrderTies : uint8_t { kFirst, kAll };
std::vector<int> ColumnsInDisplayOrder(const ColumnTable& columns, bool shownOnly, bool withReadings = true,
                                       OrderTies ties = OrderTies::kFirst);

// The list's form of a long text: more than kListTextLimit characters (UTF-8 code points) show as the first
// and the last kListTextEnd characters around "...".
constexpr int kListTextLimit = 260;
constexpr int kListTextEnd = 120;
void ShortenListText(std::string& text);

// Text of one column; "" for an unknown id or a failed gate. `reverseCurrent` negates currents and power.
std::string GetColumnText(const CCCPacket& p, int columnId, bool reverseCurrent);
void AppendColumnText(std::string& out, const CCCPacket& p, int columnId, bool reverseCurrent);

// Sort key of one column; -1 when the column has no value for this message (and for unknown ids).
int64_t GetColumnSortKey(const CCCPacket& p, int columnId);

// First column id 0-38 whose (non-empty) text contains `text`, ignoring case; -1 when none.
int FindColumnText(const CCCPacket& p, std::string_view text, bool reverseCurrent);

// The CSV cells of a message in display order from `columns`: ',' + quoted text per column, reading columns
// left out; starts with a comma, "" when nothing is emitted. Quotes inside a text are doubled.
std::string GetCsvCells(const CCCPacket& p, const ColumnTable& columns, bool visibleOnly,
                        bool reverseCurrent);
void AppendCsvCells(std::string& out, const CCCPacket& p, const ColumnTable& columns, bool visibleOnly,
                    bool reverseCurrent);
// The ids GetCsvCells emits: ColumnsInDisplayOrder without the readings. Compute once per export and pass to
// the overload below.
std::vector<int> GetCsvColumnIds(const ColumnTable& columns, bool visibleOnly);
void AppendCsvCells(std::string& out, const CCCPacket& p, std::span<const int> columnIds,
                    bool reverseCurrent);
// Appends `text` as one quoted CSV field (without the comma), doubling every quote inside it.
void AppendCsvQuoted(std::string& out, std::string_view text);

// Texts of single columns, also used by the detail panes.
std::string GetDataObjectText(const CCCPacket& p, int i);  // "[%d]:%08Xh " (i + 1), "" when extended
std::string GetSymbolsText(const CCCPacket& p);
std::string GetCrcText(const CCCPacket& p);
std::string GetExtendedDataText(const CCCPacket& p);
std::string GetHexText(const CCCPacket& p);
std::string GetAsciiText(const CCCPacket& p);

}  // namespace qv
