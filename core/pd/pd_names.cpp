#include "core/pd/pd_names.h"

#include "core/pd/pd_format.h"

namespace qv {

namespace {

constexpr const char* kControlNames[] = {
    nullptr,                    // 0
    "GoodCRC",                  // 1
    "GotoMin",                  // 2
    "Accept",                   // 3
    "Reject",                   // 4
    "Ping",                     // 5
    "PS_RDY",                   // 6
    "Get_Source_Cap",           // 7
    "Get_Sink_Cap",             // 8
    "DR_Swap",                  // 9
    "PR_Swap",                  // 10
    "VCONN_Swap",               // 11
    "Wait",                     // 12
    "Soft_Reset",               // 13
    "Data_Reset",               // 14
    "Data_Reset_Complete",      // 15
    "Not_Supported",            // 16
    "Get_Source_Cap_Extended",  // 17
    "Get_Status",               // 18
    "FR_Swap",                  // 19
    "Get_PPS_Status",           // 20
    "Get_Country_Codes",        // 21
    "Get_Sink_Cap_Extended",    // 22
    "Get_Source_Info",          // 23
    "Get_Revision",             // 24
};

constexpr const char* kDataNames[] = {
    nullptr,                // 0
    "Source_Capabilities",  // 1
    "Request",              // 2
    "BIST",                 // 3
    "Sink_Capabilities",    // 4
    "Battery_Status",       // 5
    "Alert",                // 6
    "Get_Country_Info",     // 7
    "Enter_USB",            // 8
    "EPR_Request",          // 9
    "EPR_Mode",             // 10
    "Source_Info",          // 11
    "Revision",             // 12
    nullptr,                // 13
    nullptr,                // 14
    "Vendor_Defined",       // 15
};

constexpr const char* kExtendedNames[] = {
    nullptr,                         // 0
    "Source_Capabilities_Extended",  // 1
    "Status",                        // 2
    "Get_Battery_Cap",               // 3
    "Get_Battery_Status",            // 4
    "Battery_Capabilities",          // 5
    "Get_Manufacturer_Info",         // 6
    "Manufacturer_Info",             // 7
    "Security_Request",              // 8
    "Security_Response",             // 9
    "Firmware_Update_Request",       // 10
    "Firmware_Update_Response",      // 11
    "PPS_Status",                    // 12
    "Country_Info",                  // 13
    "Country_Codes",                 // 14
    "Sink_Capabilities_Extended",    // 15
    "Extended_Control",              // 16
    "EPR_Source_Capabilities",       // 17
    "EPR_Sink_Capabilities",         // 18
};

template <size_t N>
const char* Lookup(const char* const (&table)[N], int t) {
  return t >= 0 && static_cast<size_t>(t) < N ? table[t] : nullptr;
}

}  // namespace

const char* GetOrderedSetName(uint32_t type) {
  switch (type) {
    case kTypeSop:
      return "SOP";
    case kTypeSopPrime:
      return "SOP'";
    case kTypeSopDoublePrime:
      return "SOP''";
    case kTypeHardReset:
      return "Hard Reset";
    case kTypeCableReset:
      return "Cable Reset";
    default:
      return "Invalid";
  }
}

const char* GetControlMessageName(int t, int revision) {
  // GotoMin and Ping were deprecated from revision 3.0 on.
  if (revision >= 2) {
    if (t == 2) return "GotoMin (Deprecated)";
    if (t == 5) return "Ping (Deprecated)";
  }
  return Lookup(kControlNames, t);
}

const char* GetDataMessageName(int t) { return Lookup(kDataNames, t); }

const char* GetExtendedMessageName(int t) {
  if (t == 30) return "Vendor_Defined_Extended";
  return Lookup(kExtendedNames, t);
}

void AppendMessageTypeName(std::string& out, const CCCPacket& p) {
  if (p.type == kTypeHardReset) {
    out += "Hard Reset";
    return;
  }
  if (p.type == kTypeCableReset) {
    out += "Cable Reset";
    return;
  }
  if (!p.IsSopFamily()) {
    out += "(Unknown OS)";
    return;
  }
  const int t = p.GetMessageType();
  const char* name = p.IsExtended()            ? GetExtendedMessageName(t)
                     : p.NumDataObjects() != 0 ? GetDataMessageName(t)
                                               : GetControlMessageName(t, GetSpecRevision(p));
  if (name != nullptr) {
    out += name;
  } else {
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
    default:
      return "Rsv(3)";
  }
}

}  // namespace qv
