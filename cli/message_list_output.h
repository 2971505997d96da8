#pragma once
// The message list as the window's list shows it, printed for `decode --format text|csv`: the chosen
// columns in their order, a line per message.
#include <string>
#include <vector>

#include "core/capture/capture_store.h"

namespace qv::cli {

enum class ListFormat { kText, kCsv };
// The Timestamp cells: as the window shows them, or numbers (µs, or seconds with six decimals) from the
// time origin.
enum class TimeForm { kDisplay, kMicroseconds, kSeconds };
bool ParseTimeForm(const std::string& text, TimeForm& form);

// "default" (the columns shown by default, in their default order), "all" (all 39 in the default order) or
// a comma-separated list of columns, each a column id 0-38, key or title (case ignored), printed in the
// order given. False with `error` on a bad selection.
bool ParseColumnSelection(const std::string& selection, std::vector<int>& columns, std::string& error);

// Text: tab-separated cells (shortened as in the list), a header line of the short titles, LF line ends.
// CSV: every cell quoted with inner quotes doubled, CR LF line ends, texts whole; the first column (after
// File) is Timestamp[us], the display time as a number, as in the export's table.
// `fileColumn`: a first column "File" naming each line's record file (several files in one table).
std::string MessageListHeader(const std::vector<int>& columns, ListFormat format, bool fileColumn = false);
// One message's line; its idleTime is filled already (idle times are those of the whole list, whatever a
// selection leaves out). `file`: the first cell, when the table has the File column.
void AppendMessageListRow(std::string& out, const CCCPacket& p, const std::vector<int>& columns,
                          ListFormat format, bool reverseCurrent, TimeForm time,
                          const std::string* file = nullptr);
// The lines of `help decode`: every column with its id, key and title, in the default display order.
std::string ColumnListHelp();

}  // namespace qv::cli
