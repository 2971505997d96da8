// quorvane-cli export: a time range of a record file as a CSV table or as a shorter record file, written by
// the same export job as the window's export dialog, with the dialog's default range and items.
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "core/capture/record_names.h"
#include "core/tools/export_csv.h"
#include "core/tools/export_model.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

// The usage line is shared by the option parser's help and by the command's registration at the
// end of the file.
const char kUsage[] =
    "export FILE.plc -o OUT.csv|OUT.plc|- [--items pd|samples|both] [--from T] [--to T] [--columns "
    "visible|all] "
    "[--reverse-current] [--filter EXPR] [-c N] [--force] [--tolerant]   (T: display time in us, or with the "
    "suffix ms or s; #N: "
    "message number "
    "N)";

// One end of the range: a display time, or a message number ("#N").
struct RangeEnd {
  bool given = false;
  bool isPacket = false;
  long long packet = 0;
  int64_t time = 0;
};

// Parses "#N" as a message number and anything else as a display time in microseconds. For a time,
// an optional suffix "us", "ms" or "s" is stripped before the number is read. "us" and "ms" are
// tested before the bare "s", because both also end in "s": "1.5ms" gives scale 1e3 and time 1500,
// and "2s" gives 2000000.
bool ParseRangeEnd(const std::string& text, RangeEnd& out) {
  out.given = true;
  if (!text.empty() && text[0] == '#') {
    out.isPacket = true;
    const char* b = text.data() + 1;
    const char* e = text.data() + text.size();
    auto [end, ec] = std::from_chars(b, e, out.packet);
    // b != e rejects a lone "#", and end == e rejects trailing text such as "#12x". The upper
    // bound lets the cast to int32_t below keep the value.
    return b != e && ec == std::errc() && end == e && out.packet >= 0 && out.packet <= INT32_MAX;
  }
  std::string number = text;
  double scale = 1;
  if (EndsWithNoCase(number, "us")) {
    number.resize(number.size() - 2);
  } else if (EndsWithNoCase(number, "ms")) {
    number.resize(number.size() - 2);
    scale = 1e3;
  } else if (EndsWithNoCase(number, "s")) {
    number.resize(number.size() - 1);
    scale = 1e6;
  }
  double v = 0;
  if (!ParseDouble(number, v)) return false;
  v *= scale;
  // The negated test also rejects NaN, and the bounds keep the rounded value inside int64_t.
  if (!(v > -9.2e18 && v < 9.2e18)) return false;
  // Rounds half away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  out.time = static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
  return true;
}

int RunExport(const Args& args) {
  CCommandOptions o(
      "export", kUsage,
      "A time range of a record file as a CSV table or as a shorter record file, with the export "
      "dialog's default range and items.");
  o.Add()("o", "the output: a .csv table, a .plc record file, or - for the CSV table on standard output",
          Text(), "OUT")("items", "what a CSV table holds: pd, samples or both", Text(), "ITEMS")(
      "from", "where the range starts: a display time (us, ms or s) or #N, message N", Text(), "T")(
      "to", "where the range ends, like --from", Text(), "T")(
      "columns", "the message columns of a CSV table: visible or all", Text(), "COLUMNS")(
      "reverse-current", "VBUS current with the opposite sign")("force", "replace an existing output");
  AddMessageSelectionOptions(o, false);
  AddDecodeOptions(o);
  // When Parse returns false, rc holds the exit code it chose.
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  // The selection is shared because the model keeps it when --filter or -c is given.
  auto selection = std::make_shared<CMessageSelection>();
  if (std::string error; !ReadMessageSelection(o, *selection, error, false))
    return UsageError("export: " + error);
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
  const std::string out = o.Has("o") ? o.Value("o") : std::string();
  // An empty items value leaves the dialog's default item choice in place.
  const std::string items = o.Has("items") ? o.Value("items") : std::string();
  const std::string columns = o.Has("columns") ? o.Value("columns") : "visible";
  const bool reverse = o.Has("reverse-current");
  RangeEnd from, to;
  for (const char* option : {"from", "to"}) {
    if (!o.Has(option)) continue;
    const std::string v = o.Value(option);
    if (!ParseRangeEnd(v, std::string(option) == "from" ? from : to))
      return UsageError("export: bad time '" + v + "' for --" + option);
  }
  if (o.Positional().size() > 1) return UsageError("export: only one record file");
  const std::string path = o.Positional().empty() ? std::string() : o.Positional()[0];
  if (path.empty()) return UsageError("export: no record file given");
  if (out.empty()) return UsageError("export: no output given (-o OUT.csv or -o OUT.plc)");
  const bool toStdout = out == "-";  // the CSV table on the standard output
  int type = -1;
  // "-" or ".csv" selects CSV. A record extension, tested next, selects a record file instead.
  if (toStdout || EndsWithNoCase(out, ".csv")) type = kExportCsv;
  if (EndsWithNoCase(out, kRecordExtension)) type = kExportPlc;
  if (type < 0)
    return UsageError("export: the output must end in .csv or .plc, or be - (CSV on standard output): '" +
                      out + "'");
  // --filter and -c are read into the selection for every output type, so they are refused here
  // for a record file.
  if (type == kExportPlc && (o.Has("filter") || o.Has("count")))
    return UsageError("export: --filter and -c choose the messages of a CSV table, not of a record file");
  if (!items.empty() && items != "pd" && items != "samples" && items != "both")
    return UsageError("export: unknown items '" + items + "' (pd, samples or both)");
  if (columns != "visible" && columns != "all")
    return UsageError("export: unknown columns '" + columns + "' (visible or all)");

  CPLDoc doc(limits);
  doc.pass.SetOptions(DecodeOptionsOf(o));
  if (int rc = OpenRecordFile(doc, path); rc != 0) return rc;

  CExportModel m;
  m.Prepare(&doc);
  // The fields below are set after InitDialog, so each one overrides the default the dialog chose.
  m.InitDialog(false);
  m.outputPath = out;
  m.exportType = type;
  if (items == "pd") m.exportItems = kItemsPdMessages;
  if (items == "samples") m.exportItems = kItemsVoltageCurrent;
  if (items == "both") m.exportItems = kItemsBoth;
  m.visibleColumnsOnly = columns == "visible" ? 1 : 0;
  m.reverseCurrent = reverse;
  if (o.Has("filter") || o.Has("count")) m.messages = selection;

  // Message numbers go through the dialog's "Packet Number" choice; times replace the resolved end.
  if (from.isPacket) {
    m.fromMode = CExportModel::kFromPacketNumber;
    m.fromPacket = static_cast<int32_t>(from.packet);
  }
  if (to.isPacket) {
    m.toMode = CExportModel::kToPacketNumber;
    m.toPacket = static_cast<int32_t>(to.packet);
  }
  const bool fromTime = from.given && !from.isPacket, toTime = to.given && !to.isPacket;
  // A failed default range is tolerated only when both ends are times, since both resolved ends
  // are then replaced below. A failure with a "#N" end is reported as a missing message number.
  if (!m.ResolveRange() && !(fromTime && toTime)) {
    if (from.isPacket || to.isPacket)
      return IoError("export: no such message number (the capture holds " +
                     std::to_string(doc.store.PacketCount()) + " messages)");
    return IoError(
        "export: the capture has no VBUS samples, so it has no default range; give --from and --to");
  }
  if (fromTime) m.rangeStart = from.time;
  if (toTime) m.rangeEnd = to.time;
  // This is checked after the times replace the resolved ends, so "--to" before the default start
  // is caught.
  if (m.rangeEnd < m.rangeStart) return UsageError("export: the range ends before it starts");

  // Standard output is written directly and synchronously. The abort flag is never set here, and
  // no replace check applies.
  if (toStdout) {
    std::atomic<bool> abort{false};
    std::atomic<int32_t> progress{0};
    ExportSignals signals{abort, progress};
    std::string error;
    if (!WriteCsvExport(doc.store, stdout, m.CsvOptions(), signals, error))
      return IoError("export: " + error);
    return 0;
  }
  // The record file itself as the output is the export's own refusal, whatever the spelling.
  std::error_code ec;
  // When out is the record file itself, the replace check is skipped and the export job refuses
  // it. When out does not exist, equivalent reports false and the check runs.
  if (!std::filesystem::equivalent(out, path, ec))
    if (int rc = RefuseToReplace("export", out, o.Has("force")); rc != 0) return rc;
  // The job gets three callbacks: start the worker, poll it (copying its status text and reporting
  // whether it finished), and request an abort.
  const bool ran = RunWorkerJob({[&] { return m.StartWorker(); },
                                 [&](std::string& status) {
                                   const ExportTimerReport r = m.OnTimer();
                                   status = r.statusText;
                                   return r.finished;
                                 },
                                 [&] { m.RequestAbort(); }});
  // If the job did not run but the model failed, the decode-stopped code is returned. If it did
  // not run without a failure, it could not start. If it ran and failed, it was aborted.
  if (!ran && m.failed.load()) return Fail(kExitDecodeStopped, "export: " + m.failureReason);
  if (!ran) return IoError("export: the export could not start");
  if (m.failed.load()) return IoError("Export Aborted. (" + m.failureReason + ")");
  return 0;
}

const Registration kExport{"export", kUsage, &RunExport};

}  // namespace

}  // namespace qv::cli
