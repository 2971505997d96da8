// quorvane-cli decode: the decoded messages of a record file, one per line.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "cli/many_files.h"
#include "cli/message_list_output.h"
#include "cli/message_stream.h"
#include "core/pd/pd_format.h"
#include "core/tools/json_writer.h"
#include "core/tools/message_json.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

// A negative count is treated as zero bytes.
std::string Hex(const uint8_t* data, int n) {
  std::string s;
  AppendHexBytes(s, data, static_cast<size_t>(std::max(n, 0)));
  return s;
}

std::string HeaderHex(const CCCPacket& p) {
  // The header needs two bytes; a shorter packet gives an empty header column.
  return p.byteCount >= 2 ? Format("%04X", p.Header()) : std::string();
}

const char* RawOrderedSetName(uint32_t type) {
  // The no-ordered-set type reads "none", and a type without a name reads "unknown".
  if (type == kTypeNoOrderedSet) return "none";
  const char* name = OrderedSetName(type);
  return name != nullptr ? name : "unknown";
}

std::string TextLine(const CCCPacket& p) {
  // The first two bytes are the header. For example, byteCount 6 gives 4 payload bytes from data +
  // 2, and byteCount 2 or less gives "-".
  const int payload = p.byteCount > 2 ? p.byteCount - 2 : 0;
  std::string crc = p.hasCrc ? Format("%08X %s", p.receivedCrc, p.crcOk ? "ok" : "bad") : std::string("-");
  // ccLine counts from 0, so it is printed as CC1 or CC2; the time is the raw stored value.
  return Format("%6d %12llu CC%d %-11s %-4s %-20s crc %-12s preamble %-3s eop %-3s ui %.3f", p.index,
                static_cast<unsigned long long>(p.time), p.ccLine + 1, RawOrderedSetName(p.type),
                HeaderHex(p).c_str(), payload > 0 ? Hex(p.data.data() + 2, payload).c_str() : "-",
                crc.c_str(), p.preambleFound ? "yes" : "no", p.eopFound ? "yes" : "no",
                static_cast<double>(p.unitInterval)) +
         (p.recovered ? " recovered" : "");
}

constexpr char kUsage[] =
    "decode FILE.plc... [--format text|csv|raw|jsonl] [--columns default|all|COLUMN,...] [--time "
    "display|us|s] "
    "[--filter EXPR] [--from WHEN] [--to WHEN] [-c N] [--jobs N] [--no-stream] [--force] [--tolerant]";

// What every file of one call is decoded and written with.
struct DecodeSetup {
  std::string format;
  std::vector<int> columns;
  TimeForm timeForm = TimeForm::kDisplay;
  CMessageSelection selection;  // copied for each file: counts and limits are per file
  StoreLimits limits;
  DecodeOptions options;
  bool force = false;
  bool stream = true;
  bool nameFiles = false;  // several files: each line names its file
};

// Anything but "csv" is text; it is only called for the two list formats.
ListFormat ListFormatOf(const std::string& format) {
  return format == "csv" ? ListFormat::kCsv : ListFormat::kText;
}
bool IsList(const std::string& format) { return format == "text" || format == "csv"; }

CMessageStream::RowFn RowWriter(const DecodeSetup& s, const std::string& path) {
  // `file` is captured by value, but `s` is captured by reference, so the returned function is
  // used only while `s` lives, as it does in DecodeFile.
  const std::string file = s.nameFiles ? path : std::string();
  if (IsList(s.format)) {  // the message list as the window shows it
    return [&s, file](std::string& out, const CCCPacket& p) {
      AppendMessageListRow(out, p, s.columns, ListFormatOf(s.format), false, s.timeForm,
                           s.nameFiles ? &file : nullptr);
    };
  }
  if (s.format == "jsonl") {
    // A file name need not be UTF-8: its bad bytes are replaced, as in every other text of the line.
    std::string key;
    if (s.nameFiles) {
      {
        CJsonWriter w(key, CJsonWriter::Spacing::kSpaced);
        w.BeginObject();
        w.Key("file").String(file);
      }
      key += ", ";
    }
    // `line` is a buffer kept between calls (hence mutable) and cleared for each message.
    return [key, line = std::string()](std::string& out, const CCCPacket& p) mutable {
      if (key.empty()) {
        AppendMessageJson(out, p);
      } else {
        line.clear();
        AppendMessageJson(line, p);
        out += key;
        out.append(line, 1, std::string::npos);
      }
      out += '\n';
    };
  }
  // The raw format: one TextLine per message, with "NAME: " in front when several files are given.
  const std::string prefix = s.nameFiles ? file + ": " : std::string();
  return [prefix](std::string& out, const CCCPacket& p) {
    out += prefix;
    out += TextLine(p);
    out += '\n';
  };
}

// Decodes one file and writes its lines through `write` (as they become final when streaming). Returns 0
// or the exit code after its error line.
int DecodeFile(const DecodeSetup& s, const std::string& path, bool withHeader,
               const CMessageStream::WriteFn& write) {
  // Copied for each file, so the count and range of the selection start over in every file.
  CMessageSelection selection = s.selection;
  const std::string header = withHeader && IsList(s.format)
                                 ? MessageListHeader(s.columns, ListFormatOf(s.format), s.nameFiles)
                                 : std::string();
  CMessageStream stream(header, RowWriter(s, path), write, &selection);
  CPLDoc doc(s.limits);
  doc.pass.SetOptions(s.options);
  // With streaming, each time the decode has settled the messages before `finalBefore`, those
  // messages are written at once. The hook returns the stream's result.
  if (s.stream)
    doc.pass.SetFiledHook([&](uint64_t finalBefore) { return stream.Advance(doc.store, finalBefore); });
  // "--force" is passed so that the refusal line names the option that overrides it.
  if (int rc = OpenRecordFile(doc, path, s.force, "--force"); rc != 0) return rc;
  // Writes the rows not yet written and fails only when the output cannot be written.
  if (!stream.Finish(doc.store)) return IoError("cannot write the output");
  if (stream.Diverged())
    std::fprintf(stderr,
                 "quorvane-cli: %s: lines went out before the list settled (the file's times jump back, or "
                 "a time origin is set inside it); `decode --no-stream` writes the finished list\n",
                 path.c_str());
  return 0;
}

bool WriteToStdout(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int RunDecode(const Args& args) {
  CCommandOptions o("decode", kUsage,
                    std::string("The decoded messages of record files, one per line; with several files each "
                                "line names its file.\n\n") +
                        kFilterHelp + "\n" + ColumnListHelp());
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
  AddJobsOption(o);
  AddDecodeOptions(o);
  // Replaces the default wording with one that has no command prefix.
  o.missingValue = [](const std::string& option) { return option + " needs a value"; };
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  DecodeSetup s;
  if (int rc = 0; !DecodeLimits(o, s.limits, rc)) return rc;
  if (o.Has("time") && !ParseTimeForm(o.Value("time"), s.timeForm))
    return UsageError("decode: --time takes display, us or s, not '" + o.Value("time") + "'");
  if (std::string error; !ReadMessageSelection(o, s.selection, error)) return UsageError("decode: " + error);
  int jobs = 1;
  if (std::string error; !ReadJobs(o, jobs, error)) return UsageError("decode: " + error);
  s.format = o.Has("format") ? o.Value("format") : "text";
  const std::string columnSpec = o.Has("columns") ? o.Value("columns") : "default";
  const std::vector<std::string>& files = o.Positional();
  if (files.empty()) return UsageError("decode: no record file given");
  if (s.format != "text" && s.format != "csv" && s.format != "raw" && s.format != "jsonl")
    return UsageError("decode: unknown format '" + s.format + "'");
  std::string columnError;
  if (!ParseColumnSelection(columnSpec, s.columns, columnError)) return UsageError("decode: " + columnError);
  s.options = DecodeOptionsOf(o);
  s.force = o.Has("force");
  s.stream = !o.Has("no-stream");
  s.nameFiles = files.size() > 1;
  // Several files make one table: the header once, above every file's lines.
  if (s.nameFiles && IsList(s.format) &&
      !WriteToStdout(MessageListHeader(s.columns, ListFormatOf(s.format), true)))
    return IoError("cannot write the output");
  // In order, straight to stdout. A failing file does not stop the later ones, and the first
  // nonzero exit code is returned.
  if (files.size() == 1 || jobs == 1) {
    int result = 0;
    for (const std::string& path : files) {
      const int rc = DecodeFile(s, path, !s.nameFiles, WriteToStdout);
      if (rc != 0 && result == 0) result = rc;
    }
    return result;
  }
  // In parallel, each file's lines are kept until every earlier file's are out.
  s.stream = false;  // nothing to gain: the lines wait for the whole file anyway
  return ForEachFile(files, jobs, [&s](const std::string& path, std::string& out) {
    // Collects the file's text in its own buffer, so writing never fails here.
    return DecodeFile(s, path, false, [&out](const std::string& text) {
      out += text;
      return true;
    });
  });
}

const Registration kDecode{"decode", kUsage, &RunDecode};

}  // namespace

}  // namespace qv::cli
