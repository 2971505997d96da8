#pragma once
// The message list as the window's list shows it, printed for `decode --format text|csv`: the chosen
// columns in their order, every message of the store, idle times filled by the list's rule.
#include <cstdio>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/tools/message_filter.h"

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
// CSV: every cell quoted with inner quotes doubled, CR LF line ends, texts whole.
// Fills idleTime of every message first (idle times are those of the whole list, whatever `selection`
// leaves out). Only the messages `selection` takes are written (all without one). False when writing fails.
bool WriteMessageList(std::FILE* out, CCaptureStore& store, const std::vector<int>& columns,
                      ListFormat format, bool reverseCurrent, CMessageSelection* selection = nullptr,
                      TimeForm time = TimeForm::kDisplay);
// The lines of `help decode`: every column with its id, key and title, in the default display order.
std::string ColumnListHelp();

}  // namespace qv::cli
