// quorvane-cli decode: the decoded messages of a record file, one per line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "cli/message_list_output.h"
#include "cli/message_stream.h"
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
    "[--filter EXPR] [--from WHEN] [--to WHEN] [-c N] [--no-stream] [--force] [--tolerant]";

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
  o.Add()("no-stream",
          "write only once the whole file is decoded (lines otherwise go out as soon as they are final)");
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
  CMessageStream::RowFn row;
  std::string header;
  if (format == "text" || format == "csv") {  // the message list as the window shows it
    const ListFormat f = format == "csv" ? ListFormat::kCsv : ListFormat::kText;
    header = MessageListHeader(columns, f);
    row = [columns, f, timeForm](std::string& out, const CCCPacket& p) {
      AppendMessageListRow(out, p, columns, f, false, timeForm);
    };
  } else {
    const bool json = format == "jsonl";
    row = [json](std::string& out, const CCCPacket& p) {
      if (json)
        AppendMessageJson(out, p);
      else
        out += TextLine(p);
      out += '\n';
    };
  }
  auto write = [](const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  };
  CMessageStream stream(std::move(header), row, write, &selection);
  CPLDoc doc(limits);
  doc.pass.SetOptions(DecodeOptionsOf(o));
  if (!o.Has("no-stream"))
    doc.pass.SetFiledHook([&](uint64_t finalBefore) { return stream.Advance(doc.store, finalBefore); });
  if (int rc = OpenRecordFile(doc, path, o.Has("force"), "--force"); rc != 0) return rc;
  if (!stream.Finish(doc.store)) return IoError("cannot write the output");
  if (stream.Diverged())
    std::fprintf(stderr,
                 "quorvane-cli: %s: lines went out before the list settled (the file's times jump back, or "
                 "a time origin is set inside it); `decode --no-stream` writes the finished list\n",
                 path.c_str());
  return 0;
}

const Registration kDecode{"decode", kUsage, &RunDecode};

}  // namespace

}  // namespace qv::cli
