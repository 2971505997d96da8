#include "cli/message_list_output.h"

#include <charconv>
#include <mutex>

#include "cli/cli_command.h"
#include "core/pd/idle_time.h"
#include "core/pd/pd_columns.h"
#include "core/util/strfmt.h"

namespace qv::cli {

bool ParseColumnSelection(const std::string& selection, std::vector<int>& columns, std::string& error) {
  columns.clear();
  if (selection == "default") {
    columns = ColumnsInDisplayOrder(GetDefaultColumnTable(), true);
    return true;
  }
  if (selection == "all") {
    columns = ColumnsInDisplayOrder(GetDefaultColumnTable(), false);
    return true;
  }
  size_t pos = 0;
  while (pos <= selection.size()) {
    size_t comma = selection.find(',', pos);
    std::string item = selection.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    int id = -1;
    auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
    if (item.empty() || ec != std::errc() || end != item.data() + item.size()) id = FindColumnByName(item);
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

bool WriteMessageList(std::FILE* out, CCaptureStore& store, const std::vector<int>& columns,
                      ListFormat format, bool reverseCurrent, CMessageSelection* selection, TimeForm time) {
  FillIdleTimes(store);
  std::lock_guard<std::recursive_mutex> guard(store.Lock());
  const bool csv = format == ListFormat::kCsv;
  const char* lineEnd = csv ? "\r\n" : "\n";
  std::string buf;
  std::string cell;
  auto put = [&](std::string& text, bool first) {  // shortens `text` in place for the text form
    if (!first) buf += csv ? ',' : '\t';
    if (csv) {
      AppendCsvQuoted(buf, text);
    } else {
      ShortenListText(text);
      buf += text;
    }
  };
  for (size_t i = 0; i < columns.size(); ++i) {
    cell = GetColumnShortTitle(columns[i]);
    put(cell, i == 0);
  }
  buf += lineEnd;
  for (const auto& p : store.Packets()) {
    if (!p || (selection && selection->Done())) break;
    if (selection && !selection->Take(*p)) continue;
    for (size_t i = 0; i < columns.size(); ++i) {
      cell.clear();
      if (columns[i] == kColTimestamp && time != TimeForm::kDisplay) {
        const auto us = static_cast<int64_t>(p->time - store.TimeOrigin());
        if (time == TimeForm::kMicroseconds)
          AppendFormat(cell, "%lld", static_cast<long long>(us));
        else
          AppendFormat(cell, "%.6f", static_cast<double>(us) / 1e6);
      } else {
        AppendColumnText(cell, *p, columns[i], reverseCurrent);
      }
      put(cell, i == 0);
    }
    buf += lineEnd;
    if (buf.size() >= (1 << 16)) {
      if (std::fwrite(buf.data(), 1, buf.size(), out) != buf.size()) return false;
      buf.clear();
    }
  }
  if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), out) != buf.size()) return false;
  return std::fflush(out) == 0;
}

}  // namespace qv::cli
