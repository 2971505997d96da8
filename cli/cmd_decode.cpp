// quorvane-cli decode: the decoded messages of a record file, one per line.
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "cli/message_list_output.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

std::string Hex(const uint8_t* data, int n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  s.reserve(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 15]);
  }
  return s;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string HeaderHex(const CCCPacket& p) {
  return p.byteCount >= 2 ? Format("%04X", p.Header()) : std::string();
}

std::string JsonLine(const CCCPacket& p) {
  std::string s;
  AppendFormat(
      s, "{\"index\": %d, \"time_us\": %llu, \"cc\": %d, \"type\": %u, \"header\": \"%s\", \"bytes\": \"%s\"",
      p.index, static_cast<unsigned long long>(p.time), p.ccLine + 1, p.type, HeaderHex(p).c_str(),
      Hex(p.data.data(), p.byteCount).c_str());
  AppendFormat(s, ", \"crc\": \"%08X\", \"crc_ok\": %s, \"preamble\": %s, \"eop\": %s, \"ui_us\": %.3f",
               p.receivedCrc, Bool(p.crcOk), Bool(p.preambleFound), Bool(p.eopFound),
               static_cast<double>(p.unitInterval));
  AppendFormat(
      s,
      ", \"edges\": %d, \"has_crc\": %s, \"bit_count\": %d, \"preamble_start\": %d, \"preamble_length\": %d"
      ", \"sop_start\": %d, \"eop_bit\": %d, \"symbol_count\": %d",
      p.edgeCount, Bool(p.hasCrc), p.bitCount, p.preambleStart, p.preambleLength, p.sopStart, p.eopBit,
      p.symbolCount);
  AppendFormat(s,
               ", \"short\": %d, \"half\": %d, \"between\": %d, \"full\": %d, \"long\": %d, \"repaired\": %d"
               ", \"duration_ticks\": %d, \"sender_port\": %u",
               p.shortCount, p.halfCount, p.ambiguousCount, p.fullCount, p.longCount, p.repairedCount,
               p.durationTicks, p.senderPort);
  if (p.sourceCapsRef)
    AppendFormat(s, ", \"source_caps_ref\": %d", p.sourceCapsRef->index);
  else
    s += ", \"source_caps_ref\": null";
  AppendFormat(s, ", \"chunk_total\": %u, \"chunk_offset\": %u, \"chunk_length\": %d, \"owns_chunk\": %s}",
               p.chunkTotal, p.chunkOffset, p.chunkLength, Bool(p.ownsChunkBuffer));
  return s;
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
                static_cast<double>(p.unitInterval));
}

constexpr char kUsage[] =
    "decode FILE.plc [--format text|csv|raw|jsonl] [--columns default|all|ID,ID,...] [--force]";

int RunDecode(const Args& args) {
  CCommandOptions o("decode", kUsage, "The decoded messages of a record file, one per line.");
  o.Add()("format", "text or csv: the message list; raw or jsonl: every decode field", Text(), "FORMAT")(
      "columns", "the list columns: default, all, or column ids", Text(), "COLUMNS")(
      "force", "decode a file that does not look like a record file, or holds no capture, all the same");
  AddDecodeOptions(o);
  o.missingValue = [](const std::string& option) { return option + " needs a value"; };
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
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
  if (int rc = OpenRecordFile(doc, path, o.Has("force"), "--force"); rc != 0) return rc;
  if (format == "text" || format == "csv") {  // the message list as the window shows it
    ListFormat f = format == "csv" ? ListFormat::kCsv : ListFormat::kText;
    return WriteMessageList(stdout, doc.store, columns, f, false) ? 0 : IoError("cannot write the output");
  }
  std::string out;
  for (const auto& p : doc.store.Packets()) {
    out += format == "jsonl" ? JsonLine(*p) : TextLine(*p);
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
