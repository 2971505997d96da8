// quorvane-cli fields: one message broken into its parts (the tree of the detail pane, indented) and the
// field rows of one part, each row as the seven texts of the field list separated by tabs.
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "core/pd/field_list.h"
#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"

namespace qv::cli {

namespace {

// The usage line is shared by the help, the error messages and the registration.
constexpr const char* kUsage =
    "fields FILE.plc INDEX [--header|--ext-header|--object N|--block|--block-object N] [--tolerant]";

// Prints the part tree depth first, two spaces per level. A child of a top-level part is indented
// by 2 spaces, and its own children by 4.
void PrintParts(std::string& out, const std::vector<PacketPart>& parts, int depth) {
  for (const PacketPart& part : parts) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += part.text;
    out += '\n';
    PrintParts(out, part.children, depth + 1);
  }
}

// Searches the whole tree depth first for the selector, so a part the message lacks is refused
// before its bit range is asked for.
bool HasPart(const std::vector<PacketPart>& parts, uint32_t selector) {
  for (const PacketPart& part : parts)
    if (part.selector == selector || HasPart(part.children, selector)) return true;
  return false;
}

// N of "--object N" as the tree numbers the objects (from 1).
bool ObjectNumber(const std::string& text, int& number) {
  long long n = 0;
  // Accepts 1 to 1023. The callers subtract 1 because the selectors count objects from 0.
  if (!ParseInt64(text, n) || n < 1 || n > 1023) return false;
  number = static_cast<int>(n);
  return true;
}

int RunFields(const Args& args) {
  CCommandOptions o("fields", kUsage,
                    "One message broken into its parts, and the field rows of one part (the whole message "
                    "unless a part is chosen).");
  o.Add()("header", "the message header")("ext-header", "the extended message header")(
      "object", "data object N (from 1)", Text(), "N")("block", "the extended message's data block")(
      "block-object", "data object N of the data block (from 1)", Text(), "N");
  o.missingValue = [](const std::string& option) {
    return "fields: " + option + " needs an object number from 1";
  };
  o.unknownOption = [](const std::string& arg) {
    return "fields: unknown option '" + arg + "'; usage: " + kUsage;
  };
  AddDecodeOptions(o);
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
  uint32_t selector = kPartPacket;
  // Counting every occurrence makes a repeated option (such as --object twice) exceed 1, just like
  // two different part options. Either case is a usage error below.
  size_t options = 0;
  for (const char* flag : {"header", "ext-header", "block", "object", "block-object"})
    options += o.Count(flag);
  // The default selector is the whole packet. At most one of these assignments survives the
  // options > 1 check.
  if (o.Has("header")) selector = kPartHeader;
  if (o.Has("ext-header")) selector = kPartExtHeader;
  if (o.Has("block")) selector = kPartBlock;
  for (const char* option : {"object", "block-object"}) {
    if (!o.Has(option)) continue;
    int n = 0;
    if (!ObjectNumber(o.Value(option), n))
      return UsageError(std::string("fields: --") + option + " needs an object number from 1");
    // "--object 1" gives PartDataObject(0).
    selector = std::string(option) == "object" ? PartDataObject(n - 1) : PartBlockDataObject(n - 1);
  }
  const std::vector<std::string>& positional = o.Positional();
  if (positional.size() > 2) return UsageError(std::string("fields: usage: ") + kUsage);
  const std::string path = positional.empty() ? std::string() : positional[0];
  const std::string indexText = positional.size() < 2 ? std::string() : positional[1];
  long long index = 0;
  if (path.empty() || indexText.empty() || options > 1)
    return UsageError(std::string("fields: usage: ") + kUsage);
  if (!ParseInt64(indexText, index) || index < 0)
    return UsageError("fields: INDEX must be a packet number from 0");

  CPLDoc doc(limits);
  doc.pass.SetOptions(DecodeOptionsOf(o));
  if (int rc = OpenRecordFile(doc, path); rc != 0) return rc;
  // The index can only be checked against the packet count after the file is opened and decoded.
  if (index >= doc.store.PacketCount())
    return UsageError("fields: no packet " + indexText + " (the file holds " +
                      std::to_string(doc.store.PacketCount()) + ")");
  const CCCPacket& packet = *doc.store.PacketAt(index);

  const std::vector<PacketPart> parts = BuildPacketParts(packet);
  if (!HasPart(parts, selector)) return UsageError("fields: packet " + indexText + " has no such part");

  std::string out;
  PrintParts(out, parts, 0);
  // The selected part gives its start bit, its bit count, and whether it lies in the data block.
  const PartRange range = PartSelectorRange(packet, selector);
  for (const FieldRow& row : GetFieldRows(packet, range.startBit, range.bitCount, range.fromBlock)) {
    const char* separator = "";
    for (const FieldColumn& column : FieldColumns()) {
      out += separator;
      // Each column names, through a pointer to member, the FieldRow string it shows. A tab goes
      // between texts, but none before the first.
      out += row.*column.text;
      separator = "\t";
    }
    out += '\n';
  }
  // The output is built whole and written once. The flush result decides the exit code.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : IoError("fields: cannot write the output");
}

const Registration kFields{"fields", kUsage, &RunFields};

}  // namespace

}  // namespace qv::cli
