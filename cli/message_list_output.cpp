/*
 * Turns option text into column ids and a time form, then writes a header line and one line per
 * message in text or CSV. Header and rows both build cells through AppendCell, so separators,
 * quoting and shortening match. In CSV, both add the same leading microsecond column after the
 * optional File column, so cell counts line up.
 */
#include "cli/message_list_output.h"

#include <charconv>
#include <utility>

#include "cli/cli_command.h"
#include "core/pd/pd_columns.h"
#include "core/tools/export_csv.h"
#include "core/util/strfmt.h"

namespace qv::cli {

bool ParseColumnSelection(const std::string& selection, std::vector<int>& columns, std::string& error) {
  columns.clear();
  if (selection == "default") {
    // true gives the columns shown by default; false gives every column. Both come in display
    // order.
    columns = ColumnsInDisplayOrder(GetDefaultColumnTable(), true);
    return true;
  }
  if (selection == "all") {
    columns = ColumnsInDisplayOrder(GetDefaultColumnTable(), false);
    return true;
  }
  size_t pos = 0;
  // Items are split on commas. Because `<=` is used, an empty item, such as one after a trailing
  // comma, is still read and checked.
  while (pos <= selection.size()) {
    size_t comma = selection.find(',', pos);
    std::string item = selection.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    int id = -1;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
    // An item is read as a number first. Only when the whole item is not a number is it looked up
    // by name: "3" is id 3, while "3x" is looked up by name.
    if (item.empty() || ec != std::errc() || end != item.data() + item.size()) id = FindColumnByName(item);
    // Numbers outside 0 to kColumnCount-1, such as "99", fail as well. On error the list is
    // cleared, so no partial selection is kept. Duplicates such as "1,1" are kept as given.
    if (id < 0 || id >= kColumnCount) {
      error = "no column '" + item +
              "' (use default, all, or column ids, keys or titles separated by commas; "
              "`help decode` lists them)";
      columns.clear();
      return false;
    }
    columns.push_back(id);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

bool ParseTimeForm(const std::string& text, TimeForm& form) {
  if (text == "display")
    form = TimeForm::kDisplay;
  else if (text == "us")
    form = TimeForm::kMicroseconds;
  else if (text == "s")
    form = TimeForm::kSeconds;
  else
    return false;
  return true;
}

std::string ColumnListHelp() {
  std::string s = "Columns (id, key, title):\n";
  for (int id : ColumnsInDisplayOrder(GetDefaultColumnTable(), false))
    s += Format("  %2d  %-14s %s\n", id, GetColumnKey(id), GetColumnLongTitle(id));
  return s;
}

namespace {
// Shortens `text` in place for the text form.
void AppendCell(std::string& out, std::string& text, bool first, ListFormat format) {
  // No separator goes before the first cell. CSV quotes the whole text; text form shortens it in
  // place.
  const bool csv = format == ListFormat::kCsv;
  if (!first) out += csv ? ',' : '\t';
  if (csv) {
    AppendCsvQuoted(out, text);
  } else {
    ShortenListText(text);
    out += text;
  }
}
const char* LineEnd(ListFormat format) { return format == ListFormat::kCsv ? "\r\n" : "\n"; }
}  // namespace

std::string MessageListHeader(const std::vector<int>& columns, ListFormat format, bool fileColumn) {
  std::string out, cell;
  bool first = true;
  if (fileColumn) {
    cell = "File";
    // std::exchange passes the current `first` and clears it. Only the first cell written skips
    // the separator, whichever optional column comes first.
    AppendCell(out, cell, std::exchange(first, false), format);
  }
  if (format == ListFormat::kCsv) {
    cell = kCsvTimeTitle;
    AppendCell(out, cell, std::exchange(first, false), format);
  }
  for (int id : columns) {
    cell = GetColumnShortTitle(id);
    AppendCell(out, cell, std::exchange(first, false), format);
  }
  return out + LineEnd(format);
}

void AppendMessageListRow(std::string& out, const CCCPacket& p, const std::vector<int>& columns,
                          ListFormat format, bool reverseCurrent, TimeForm time, const std::string* file) {
  std::string cell;
  bool first = true;
  if (file != nullptr) {
    cell = *file;
    AppendCell(out, cell, std::exchange(first, false), format);
  }
  // Time is taken from the store's origin; with no store, the raw time is used. For example, time
  // 5000000 with origin 1000000 gives 4000000 µs, or "4.000000" in seconds.
  const auto us = static_cast<int64_t>(p.time - (p.store != nullptr ? p.store->TimeOrigin() : 0));
  if (format == ListFormat::kCsv) {  // a number for scripts, whatever the Timestamp column shows
    cell.clear();
    AppendFormat(cell, "%lld", static_cast<long long>(us));
    AppendCell(out, cell, std::exchange(first, false), format);
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    cell.clear();
    // Only the Timestamp column changes, and only when a numeric form was chosen. Other columns
    // keep the list's text.
    if (columns[i] == kColTimestamp && time != TimeForm::kDisplay) {
      if (time == TimeForm::kMicroseconds)
        AppendFormat(cell, "%lld", static_cast<long long>(us));
      else
        AppendFormat(cell, "%.6f", static_cast<double>(us) / 1e6);
    } else {
      AppendColumnText(cell, p, columns[i], reverseCurrent);
    }
    AppendCell(out, cell, std::exchange(first, false), format);
  }
  out += LineEnd(format);
}

}  // namespace qv::cli
