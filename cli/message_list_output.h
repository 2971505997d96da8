#pragma once
// The message list as the window's list shows it, printed for `decode --format text|csv`: the chosen
// columns in their order, every message of the store, idle times filled by the list's rule.
#include <cstdio>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"

namespace qv::cli {

enum class ListFormat { kText, kCsv };

// "default" (the columns shown by default, in their default order), "all" (all 38 in the default order) or
// a comma-separated list of column ids 0-38, printed in the order given. False with `error` on a bad
// selection.
bool ParseColumnSelection(const std::string& selection, std::vector<int>& columns, std::string& error);

// Text: tab-separated cells (shortened as in the list), a header line of the short titles, LF line ends.
// CSV: every cell quoted with inner quotes doubled, CR LF line ends, texts whole.
// Fills idleTime of every message first. False when writing fails.
bool WriteMessageList(std::FILE* out, CCaptureStore& store, const std::vector<int>& columns,
                      ListFormat format, bool reverseCurrent);

}  // namespace qv::cli
