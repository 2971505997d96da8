#include "cli/message_list_output.h"

#include <charconv>
#include <mutex>

#include "cli/cli_command.h"
#include "core/pd/idle_time.h"
#include "core/pd/pd_columns.h"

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
    if (item.empty() || ec != std::errc() || end != item.data() + item.size() || id < 0 ||
        id >= kColumnCount) {
      error = "bad column id '" + item + "' (use default, all or ids 0-" + std::to_string(kColumnCount - 1) +
              " separated by commas)";
      columns.clear();
      return false;
    }
    columns.push_back(id);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

bool WriteMessageList(std::FILE* out, CCaptureStore& store, const std::vector<int>& columns,
                      ListFormat format, bool reverseCurrent) {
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
    if (!p) break;
    for (size_t i = 0; i < columns.size(); ++i) {
      cell.clear();
      AppendColumnText(cell, *p, columns[i], reverseCurrent);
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
