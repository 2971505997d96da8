/*
 * Turns a message's ordered set and header into the name shown in the list. The control, data or
 * extended name table is picked from the header bits, with "Unknown(n)" when no name exists. Also
 * maps the spec revision field to its text.
 */
#include "core/pd/pd_names.h"

#include "core/pd/pd_format.h"

namespace qv {

const char* GetOrderedSetName(uint32_t type) {
  // The list names the SOP family and the resets; the debug ordered sets are not shown.
  const char* name = type <= kTypeCableReset ? OrderedSetName(type) : nullptr;
  // A null name from the table for a type in range also becomes "Invalid".
  return name != nullptr ? name : "Invalid";
}

const char* GetControlMessageName(int t, int revision) {
  // Revision values of 2 and above (3.0) use the Rev3 control table.
  return revision >= 2 ? Rev3ControlMessageName(t) : MessageTypeName(MessageKind::kControl, t);
}

const char* GetDataMessageName(int t) { return MessageTypeName(MessageKind::kData, t); }

const char* GetExtendedMessageName(int t) { return MessageTypeName(MessageKind::kExtended, t); }

void AppendMessageTypeName(std::string& out, const CCCPacket& p) {
  // Resets are named by their ordered set alone and skip the header decoding below.
  if (p.type == kTypeHardReset || p.type == kTypeCableReset) {
    out += OrderedSetName(p.type);
    return;
  }
  if (!p.IsSopFamily()) {
    out += "(Unknown OS)";
    return;
  }
  const int t = p.GetMessageType();
  // The extended bit wins; otherwise any data objects make it a data message, and none makes it a
  // control message.
  const char* name = p.IsExtended()            ? GetExtendedMessageName(t)
                     : p.NumDataObjects() != 0 ? GetDataMessageName(t)
                                               : GetControlMessageName(t, GetSpecRevision(p));
  if (name != nullptr) {
    out += name;
  } else {
    // Example: type 5 without a table entry gives "Unknown(5)".
    out += "Unknown(";
    AppendDec(out, t);
    out += ')';
  }
}

std::string GetMessageTypeName(const CCCPacket& p) {
  std::string s;
  AppendMessageTypeName(s, p);
  return s;
}

std::string GetRevisionText(const CCCPacket& p) {
  if (!p.IsSopFamily()) return "";
  switch (GetSpecRevision(p)) {
    case 0:
      return "1.0";
    case 1:
      return "2.0";
    case 2:
      return "3.0";
    // Any value other than 0, 1 or 2 shows as "Rsv(3)".
    default:
      return "Rsv(3)";
  }
}

}  // namespace qv
