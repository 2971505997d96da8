// quorvane-cli decode: the decoded messages of a record file, one per line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "cli/message_list_output.h"
#include "core/pd/pd_format.h"
#include "core/tools/message_json.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

std::string Hex(const uint8_t* data, int n) {
  std::string s;
  AppendHexBytes(s, data, static_cast<size_t>(std::max(n, 0)));
  return s;
}

std::string HeaderHex(const CCCPacket& p) {
  return p.byteCount >= 2 ? Format("%04X", p.Header()) : std::string();
}

const char* RawOrderedSetName(uint32_t type) {
  if (type == kTypeNoOrderedSet) return "none";
  const char* name = OrderedSetName(type);
  return name != nullptr ? name : "unknown";
}

std::string TextLine(const CCCPacket& p) {
  const int payload = p.byteCount > 2 ? p.byteCount - 2 : 0;
  std::string crc = p.hasCrc ? Format("%08X %s", p.receivedCrc, p.crcOk ? "ok" : "bad") : std::string("-");
  return Format("%6d %12llu CC%d %-11s %-4s %-20s crc %-12s preamble %-3s eop %-3s ui %.3f", p.index,
                static_cast<unsigned long long>(p.time), p.ccLine + 1, RawOrderedSetName(p.type),
                HeaderHex(p).c_str(), payload > 0 ? Hex(p.data.data() + 2, payload).c_str() : "-",
                crc.c_str(), p.preambleFound ? "yes" : "no", p.eopFound ? "yes" : "no",
                static_cast<double>(p.unitInterval)) +
         (p.recovered ? " recovered" : "");
}

constexpr char kUsage[] =
    "decode FILE.plc [--format text|csv|raw|jsonl] [--columns default|all|COLUMN,...] [--time display|us|s] "
    "[--filter EXPR] [--from WHEN] [--to WHEN] [-c N] [--force] [--tolerant]";

int RunDecode(const Args& args) {
  CCommandOptions o("decode", kUsage,
                    std::string("The decoded messages of a record file, one per line.\n\n") + kFilterHelp +
                        "\n" + ColumnListHelp());
  o.Add()("format",
          "text or csv: the message list; raw: every decode field; jsonl: every decode field and what "
          "the message means (docs/message.schema.json)",
          Text(), "FORMAT");
  o.Add()("columns", "the list columns: default, all, or columns by id, key or title", Text(), "COLUMNS");
  o.Add()("time", "the Timestamp cells: display (as the window), us or s (numbers from the time origin)",
          Text(), "FORM");
  o.Add()("force", "decode a file that does not look like a record file, or holds no capture, all the same");
  AddMessageSelectionOptions(o);
  AddDecodeOptions(o);
  o.missingValue = [](const std::string& option) { return option + " needs a value"; };
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
  TimeForm timeForm = TimeForm::kDisplay;
  if (o.Has("time") && !ParseTimeForm(o.Value("time"), timeForm))
    return UsageError("decode: --time takes display, us or s, not '" + o.Value("time") + "'");
  CMessageSelection selection;
  if (std::string error; !ReadMessageSelection(o, selection, error)) return UsageError("decode: " + error);
  const std::string format = o.Has("format") ? o.Value("format") : "text";
  const std::string columnSpec = o.Has("columns") ? o.Value("columns") : "default";
  if (o.Positional().size() > 1) return UsageError("decode: only one file");
  const std::string path = o.Positional().empty() ? std::string() : o.Positional()[0];
  if (path.empty()) return UsageError("decode: no record file given");
  if (format != "text" && format != "csv" && format != "raw" && format != "jsonl")
    return UsageError("decode: unknown format '" + format + "'");
  std::vector<int> columns;
  std::string columnError;
  if (!ParseColumnSelection(columnSpec, columns, columnError)) return UsageError("decode: " + columnError);
  CPLDoc doc(limits);
  doc.pass.SetOptions(DecodeOptionsOf(o));
  if (int rc = OpenRecordFile(doc, path, o.Has("force"), "--force"); rc != 0) return rc;
  if (format == "text" || format == "csv") {  // the message list as the window shows it
    ListFormat f = format == "csv" ? ListFormat::kCsv : ListFormat::kText;
    return WriteMessageList(stdout, doc.store, columns, f, false, &selection, timeForm)
               ? 0
               : IoError("cannot write the output");
  }
  std::string out;
  for (const auto& p : doc.store.Packets()) {
    if (selection.Done()) break;
    if (!selection.Take(*p)) continue;
    if (format == "jsonl")
      AppendMessageJson(out, *p);
    else
      out += TextLine(*p);
    out += '\n';
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) return IoError("cannot write the output");
  return 0;
}

const Registration kDecode{"decode", kUsage, &RunDecode};

}  // namespace

}  // namespace qv::cli
