// quorvane-cli fields: one message broken into its parts (the tree of the detail pane, indented) and the
// field rows of one part, each row as the seven texts of the field list separated by tabs.
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"

namespace qv::cli {

namespace {

constexpr const char* kUsage =
    "fields FILE.plc INDEX [--header|--ext-header|--object N|--block|--block-object N]";

void PrintParts(std::string& out, const std::vector<PacketPart>& parts, int depth) {
  for (const PacketPart& part : parts) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += part.text;
    out += '\n';
    PrintParts(out, part.children, depth + 1);
  }
}

bool HasPart(const std::vector<PacketPart>& parts, uint32_t selector) {
  for (const PacketPart& part : parts)
    if (part.selector == selector || HasPart(part.children, selector)) return true;
  return false;
}

// N of "--object N" as the tree numbers the objects (from 1).
bool ObjectNumber(ArgCursor& cur, const std::string& option, int& number, std::string& error) {
  std::string text;
  long long n = 0;
  if (!cur.Value(text) || !ParseInt64(text, n) || n < 1 || n > 1023) {
    error = option + " needs an object number from 1";
    return false;
  }
  number = static_cast<int>(n);
  return true;
}

int RunFields(const Args& args) {
  ArgCursor cur{args};
  std::string path;
  std::string indexText;
  uint32_t selector = kPartPacket;
  int options = 0;
  while (!cur.Done()) {
    const std::string arg = cur.Next();
    std::string error;
    int n = 0;
    if (arg == "--header") {
      selector = kPartHeader;
    } else if (arg == "--ext-header") {
      selector = kPartExtHeader;
    } else if (arg == "--block") {
      selector = kPartBlock;
    } else if (arg == "--object" || arg == "--block-object") {
      if (!ObjectNumber(cur, arg, n, error)) return UsageError("fields: " + error);
      selector = arg == "--object" ? PartDataObject(n - 1) : PartBlockDataObject(n - 1);
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("fields: unknown option '" + arg + "'; usage: " + kUsage);
    } else if (path.empty()) {
      path = arg;
      continue;
    } else if (indexText.empty()) {
      indexText = arg;
      continue;
    } else {
      return UsageError(std::string("fields: usage: ") + kUsage);
    }
    ++options;
  }
  long long index = 0;
  if (path.empty() || indexText.empty() || options > 1)
    return UsageError(std::string("fields: usage: ") + kUsage);
  if (!ParseInt64(indexText, index) || index < 0)
    return UsageError("fields: INDEX must be a packet number from 0");

  CPLDoc doc;
  if (!OpenRecordFile(doc, path)) return 2;
  if (index >= doc.store.PacketCount())
    return UsageError("fields: no packet " + indexText + " (the file holds " +
                      std::to_string(doc.store.PacketCount()) + ")");
  const CCCPacket& packet = *doc.store.PacketAt(index);

  const std::vector<PacketPart> parts = BuildPacketParts(packet);
  if (!HasPart(parts, selector)) return UsageError("fields: packet " + indexText + " has no such part");

  std::string out;
  PrintParts(out, parts, 0);
  const PartRange range = PartSelectorRange(packet, selector);
  for (const FieldRow& row : GetFieldRows(packet, range.startBit, range.bitCount, range.fromBlock)) {
    for (const std::string* text :
         {&row.offset, &row.length, &row.name, &row.value, &row.description, &row.hex}) {
      out += *text;
      out += '\t';
    }
    out += row.ascii;
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : IoError("fields: cannot write the output");
}

const Registration kFields{"fields", kUsage, &RunFields};

}  // namespace

}  // namespace qv::cli
