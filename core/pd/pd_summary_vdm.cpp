// Summary of a Vendor Defined Message: the VDM header, and the identity, SVID, mode and DisplayPort objects
// that follow it.
#include "core/pd/pd_names.h"
#include "core/pd/pd_summary_internal.h"
#include "core/util/pd_vocabulary.h"
#include "core/util/strfmt.h"

namespace qv::summary {

namespace {

// Selects the DisplayPort command names, the decoding of Attention status and the SVID text.
constexpr uint32_t kSvidDisplayPort = 0xFF01;

// Three SVIDs have names; any other value is printed as four hex digits, for example 1234h.
void AppendSvidName(std::string& out, uint32_t svid) {
  switch (svid) {
    case 0x8087:
      out += "TBT3";
      break;
    case 0xFF00:
      out += "StdID";
      break;
    case kSvidDisplayPort:
      out += "DisplayPort";
      break;
    default:
      AppendFormat(out, "%04Xh", svid);
      break;
  }
}

// The six standard commands come from the shared vocabulary constants and return at once. Any
// other command below kVdmFirstSvidSpecific is invalid. At or above it, only the DisplayPort
// status update and configure commands under the DisplayPort SVID are named; the rest are printed
// as numbered SVID-specific commands.
void AppendCommand(std::string& out, uint32_t command, uint32_t svid) {
  switch (command) {
    case kVdmDiscoverIdentity:
      out += "Discover Identity";
      return;
    case kVdmDiscoverSvids:
      out += "Discover SVIDs";
      return;
    case kVdmDiscoverModes:
      out += "Discover Modes";
      return;
    case kVdmEnterMode:
      out += "Enter Mode";
      return;
    case kVdmExitMode:
      out += " Exit Mode";
      return;
    case kVdmAttention:
      out += " Attention";
      return;
    default:
      break;
  }
  if (command < kVdmFirstSvidSpecific) {
    AppendFormat(out, "(Invalid Command %d)", static_cast<int>(command));
  } else if (svid == kSvidDisplayPort && command == kVdmDisplayPortStatusUpdate) {
    out += "DisplayPort Status Update";
  } else if (svid == kSvidDisplayPort && command == kVdmDisplayPortConfigure) {
    out += "DisplayPort Configure";
  } else {
    AppendFormat(out, "SVID Specific Command %d", static_cast<int>(command));
  }
}

// Both fields are 4 bits but are padded to four hex digits, so 0x21000000 gives
// "(HWVer=0002h)(FWVer=0001h)".
void AppendVersions(std::string& out, uint32_t vdo) {
  AppendFormat(out, "(HWVer=%04Xh)", Bits(vdo, 31, 28));
  AppendFormat(out, "(FWVer=%04Xh)", Bits(vdo, 27, 24));
}

// Cable latency texts 1-10 shared by the cable VDO layouts.
const char* LatencyText(uint32_t v) {
  // Index 0 and any value above 10 give null, so each caller decides what to show, whether nothing
  // or an invalid-latency text.
  static constexpr const char* kTexts[] = {
      nullptr,
      "(Cable Latency <10ns(<1m))",
      "(Cable Latency 10 to 20ns(<2m))",
      "(Cable Latency 20 to 30ns(<3m))",
      "(Cable Latency 30 to 40ns(<4m))",
      "(Cable Latency 40 to 50ns(<5m))",
      "(Cable Latency 50 to 60ns(<6m))",
      "(Cable Latency 60 to 70ns(<7m))",
      "(Cable Latency 1000ns(<100m))",
      "(Cable Latency 2000ns(<200m))",
      "(Cable Latency 3000ns(<300m))",
  };
  return v < std::size(kTexts) ? kTexts[v] : nullptr;
}

// USB signalling texts of a revision 3.x cable VDO (bits 2..0).
void AppendCableSpeedV3(std::string& out, uint32_t vdo) {
  static constexpr const char* kTexts[] = {"(USB2.0 only)", "(USB3.2 Gen1)", "(USB3.2 / USB4 Gen2)",
                                           "(USB4 Gen3)", "(USB4 Gen4)"};
  // Speed codes 5-7 have no entry and append nothing.
  const uint32_t v = Bits(vdo, 2, 0);
  if (v < std::size(kTexts)) out += kTexts[v];
}

// In revision 3 layouts only connector codes 2 and 3 are valid; bit 17 flags EPR capability.
void AppendCableConnectorV3(std::string& out, uint32_t vdo) {
  switch (Bits(vdo, 19, 18)) {
    case 2:
      out += "(Type-C to Type-C)";
      break;
    case 3:
      out += "(Type-C Cabtive)";
      break;
    default:
      out += "(Invalid Type-C Type)";
      break;
  }
  if (Bit(vdo, 17)) out += "(EPR)";
}

// Passive and active cable VDO of revisions 1.0 and 2.0 (one layout for both).
void AppendCableVdoV2(std::string& out, uint32_t vdo) {
  // All four connector codes have texts. Bit 17, plug to receptacle or plug to plug, is read only
  // for the two Type-C codes, 2 and 3. A latency with no table text is skipped silently.
  AppendVersions(out, vdo);
  static constexpr const char* kConnectors[] = {"(Type-C to Type-A)", "(Type-C to Type-B)",
                                                "(Type-C to Type-C)", "(Type-C Cabtive)"};
  const uint32_t connector = Bits(vdo, 19, 18);
  out += kConnectors[connector];
  if (connector >= 2) out += Bit(vdo, 17) ? "(Type-C Plug to Receptacle)" : "(Type-C Plug to Plug)";
  if (const char* latency = LatencyText(Bits(vdo, 16, 13))) out += latency;
  static constexpr const char* kTerminations[] = {
      "(Both ends Passive, VCONN not required.)",
      "(Both ends Passive, VCONN required.)",
      "(Active and Passive, VCONN required.)",
      "(Both ends Active, VCONN required.)",
  };
  out += kTerminations[Bits(vdo, 12, 11)];
  auto cfg = [&](int b) { return Bit(vdo, b) ? "Config" : "Fixed"; };
  // Bits 10..7 each mark one superspeed lane as configurable or fixed, printed in TX1, TX2, RX1,
  // RX2 order.
  AppendFormat(out, "(SSTX1/SSTX2/SSRX1/SSRX2=%s/%s/%s/%s)", cfg(10), cfg(9), cfg(8), cfg(7));
  switch (Bits(vdo, 6, 5)) {
    case 0:
      out += "(VBUS not through cable.)";
      break;
    case 1:
      out += "(VBUS Curr 3A)";
      break;
    case 2:
      out += "(VBUS Curr 5A)";
      break;
    default:
      break;
  }
  if (Bit(vdo, 4)) out += "(VBUS through cable)";
  if (Bit(vdo, 3)) out += "(SOP'' controller present)";
  // Speed codes 3-7 append nothing.
  switch (Bits(vdo, 2, 0)) {
    case 0:
      out += "(USB2.0 only)";
      break;
    case 1:
      out += "(USB3.1 Gen1)";
      break;
    case 2:
      out += "(USB3.1 Gen1 and Gen2)";
      break;
    default:
      break;
  }
}

// Latency codes 1-7 use the shared table. Code 8 gets its own text instead of the table's entry 8,
// which the active layout uses; codes 0 and 9-15 are invalid. Only termination codes 0 and 1 are
// valid, and the two max VBUS bits always index one of the four texts.
void AppendPassiveCableVdoV3(std::string& out, uint32_t vdo) {
  AppendVersions(out, vdo);
  AppendCableConnectorV3(out, vdo);
  const uint32_t latency = Bits(vdo, 16, 13);
  if (latency >= 1 && latency <= 7) {
    out += LatencyText(latency);
  } else if (latency == 8) {
    out += "(Cable Latency > 70ns(>7m))";
  } else {
    out += "(Invalid Cable Latency)";
  }
  switch (Bits(vdo, 12, 11)) {
    case 0:
      out += "(VCONN not required.)";
      break;
    case 1:
      out += "(VCONN required.)";
      break;
    default:
      out += "(Invalid Cable Term Type)";
      break;
  }
  static constexpr const char* kMaxVbus[] = {"(Max Vbus 20V)", "(Max Vbus 30V)", "(Max Vbus 40V)",
                                             "(Max Vbus 50V)"};
  out += kMaxVbus[Bits(vdo, 10, 9)];
  switch (Bits(vdo, 6, 5)) {
    case 1:
      out += "(Vbus 3A)";
      break;
    case 2:
      out += "(Vbus 5A)";
      break;
    default:
      out += "(Invalid Vbus Current)";
      break;
  }
  AppendCableSpeedV3(out, vdo);
}

// Any latency code from 1 to 10 is read from the shared table. Only termination codes 2 and 3,
// where at least one end is active, are valid. VBUS current codes other than 1 and 2 are marked
// invalid.
void AppendActiveCableVdoV3(std::string& out, uint32_t vdo) {
  AppendVersions(out, vdo);
  AppendCableConnectorV3(out, vdo);
  if (const char* latency = LatencyText(Bits(vdo, 16, 13))) {
    out += latency;
  } else {
    out += "(Invalid Cable Latency)";
  }
  switch (Bits(vdo, 12, 11)) {
    case 2:
      out += "(Active and Passive, VCONN required.)";
      break;
    case 3:
      out += "(Both ends Active, VCONN required.)";
      break;
    default:
      out += "(Invalid Cable Term Type)";
      break;
  }
  switch (Bits(vdo, 6, 5)) {
    case 1:
      out += "(VBUS Curr 3A)";
      break;
    case 2:
      out += "(Vbus Curr 5A)";
      break;
    default:
      out += "(Invalid Vbus Current)";
      break;
  }
  if (Bit(vdo, 4)) out += "(VBUS through cable)";
  if (Bit(vdo, 3)) out += "(SOP'' controller present)";
  AppendCableSpeedV3(out, vdo);
}

// Bits 3 and 4 flag the VBUS and VCONN requirements. The VCONN power code 7 and speed codes 4-7
// have no entry and append nothing.
void AppendAmaVdo(std::string& out, uint32_t vdo) {
  AppendVersions(out, vdo);
  if (Bit(vdo, 3)) out += "(Vbus required)";
  if (Bit(vdo, 4)) out += "(Vconn required)";
  static constexpr const char* kVconnPower[] = {"(Vconn 1W)", "(Vconn 1.5W)", "(Vconn 2W)", "(Vconn 3W)",
                                                "(Vconn 4W)", "(Vconn 5W)",   "(Vconn 6W)"};
  const uint32_t power = Bits(vdo, 7, 5);
  if (power < std::size(kVconnPower)) out += kVconnPower[power];
  static constexpr const char* kSpeeds[] = {"(USB2.0 only)", "(USB3.1 Gen1)", "(USB3.1 Gen1 and Gen2)",
                                            "(USB2.0 billboard onyl)"};
  const uint32_t speed = Bits(vdo, 2, 0);
  if (speed < std::size(kSpeeds)) out += kSpeeds[speed];
}

// Object 1 is the ID header, object 2 is printed as XID, object 3 holds the product ID and
// bcdDevice, and object 4 is the product-type VDO. The product type in bits 29..27 is read as a
// cable type for SOP' and SOP'' messages and as a UFP type for SOP. A revision field of 2 or more
// enables the PSD and VPD UFP types and the DFP field in bits 25..23.
void AppendDiscoverIdentity(std::string& out, const CCCPacket& p) {
  const int n = p.NumDataObjects();
  const uint32_t idh = GetDataObject(p, 1);
  const uint32_t pt = Bits(idh, 29, 27);
  const int rev = GetSpecRevision(p);
  if (p.type != kTypeSop) {
    switch (pt) {
      case 0:
        out += "(Type Undefined)";
        break;
      case 3:
        out += "(Passive Cable)";
        break;
      case 4:
        out += "(Active Cable)";
        break;
      default:
        out += "(invalid type)";
        break;
    }
  } else {
    switch (pt) {
      case 0:
        out += "(UFP Type Undefined)";
        break;
      case 1:
        out += "(UFP Hub)";
        break;
      case 2:
        out += "(UFP Peripheral)";
        break;
      case 3:
        // Below revision field 2, codes 3 and 6 append nothing rather than "(invalid type)".
        if (rev >= 2) out += "(UFP PSD)";
        break;
      case 5:
        out += "(UFP Alternate Mode Adapter)";
        break;
      case 6:
        if (rev >= 2) out += "(UFP VPD)";
        break;
      default:
        out += "(invalid type)";
        break;
    }
  }
  if (rev >= 2) {
    static constexpr const char* kDfpTypes[] = {"(DFP Type Undefined)", "(DFP Hub)", "(DFP Host)",
                                                "(DFP Power Brick)", "(DFP Alternate Mode Controller)"};
    const uint32_t dfp = Bits(idh, 25, 23);
    out += dfp < std::size(kDfpTypes) ? kDfpTypes[dfp] : "(invalid type)";
  }
  AppendFormat(out, "(USB VID=%04Xh)", Bits(idh, 15, 0));
  if (Bit(idh, 31)) out += "(USB Host)";
  if (Bit(idh, 30)) out += "(USB Device)";
  if (Bit(idh, 26)) out += "(Modal Supported)";
  // Each later object is read only when present, so a short ACK stops after the ID header fields.
  if (n >= 3) AppendFormat(out, "(XID=%Xh)", GetDataObject(p, 2));
  if (n >= 4) {
    const uint32_t product = GetDataObject(p, 3);
    AppendFormat(out, "(USB PID=%04Xh)(USB bcdDevice=%04Xh)", Bits(product, 31, 16), Bits(product, 15, 0));
  }
  if (n < 5) return;
  const uint32_t vdo = GetDataObject(p, 4);
  // Product types 3 and 4 use the cable layouts: the older one below revision field 2 and the
  // revision 3 layouts otherwise. Type 5 uses the adapter layout, and any other type prints no
  // VDO.
  switch (pt) {
    case 3:
      if (rev < 2) {
        AppendCableVdoV2(out, vdo);
      } else {
        AppendPassiveCableVdoV3(out, vdo);
      }
      break;
    case 4:
      if (rev < 2) {
        AppendCableVdoV2(out, vdo);
      } else {
        AppendActiveCableVdoV3(out, vdo);
      }
      break;
    case 5:
      AppendAmaVdo(out, vdo);
      break;
    default:
      break;
  }
}

}  // namespace

// The VDM header holds the SVID in bits 31..16, and bit 15 marks a structured VDM. An unstructured
// one prints its vendor data in bits 14..0, in hex and decimal, and stops. A structured one prints
// the command (4..0), the command type (7..6, whose four values cover the table), the object
// position (10..8) and the version (14..13 major, 12..11 minor). The command's payload follows
// only when a second object exists.
void AppendVendorDefined(std::string& out, const CCCPacket& p) {
  const int n = p.NumDataObjects();
  if (n == 0) {
    out += "No VDM Header.";
    return;
  }
  const uint32_t vdm = GetDataObject(p, 0);
  const uint32_t svid = Bits(vdm, 31, 16);
  if (!Bit(vdm, 15)) {
    AppendFormat(out, "<Unstructured VDM> VID=%04Xh VendorData=%04Xh(%d)", svid, Bits(vdm, 14, 0),
                 static_cast<int>(Bits(vdm, 14, 0)));
    return;
  }
  const uint32_t command = Bits(vdm, 4, 0);
  AppendCommand(out, command, svid);
  out += ' ';
  static constexpr const char* kCommandTypes[] = {"(Request)", "(ACK)", "(NAK)", "(BUSY)"};
  out += kCommandTypes[Bits(vdm, 7, 6)];
  out += ' ';
  out += "(SVID=";
  AppendSvidName(out, svid);
  out += ')';
  const uint32_t position = Bits(vdm, 10, 8);
  if (position == 7) {
    out += "(Exit all Active Modes)";
  } else {
    AppendFormat(out, "(Object Position=%d)", static_cast<int>(position));
  }
  switch (Bits(vdm, 14, 13)) {
    case 0:
      out += "(Ver.1.0)";
      break;
    case 1:
      // The minor bits apply only under major version 1, so bits 14..13 = 1 and 12..11 = 1 give
      // "(Ver.2.1)".
      switch (Bits(vdm, 12, 11)) {
        case 0:
          out += "(Ver.2.0)";
          break;
        case 1:
          out += "(Ver.2.1)";
          break;
        default:
          out += "(Ver.2.x)";
          break;
      }
      break;
    default:
      out += "(Unknown Ver.)";
      break;
  }
  if (n < 2) return;
  switch (command) {
    case kVdmDiscoverIdentity:
      AppendDiscoverIdentity(out, p);
      break;
    case kVdmDiscoverSvids: {
      int k = 0;
      // Each object after the header holds two 16-bit SVIDs, upper half first, and k numbers them
      // across all objects. A zero lower half skips only that half. For example, objects
      // 0xFF011234 and 0x56780000 give (SVID0=DisplayPort)(SVID1=1234h)(SVID2=5678h).
      for (int j = 1; j < n; ++j) {
        const uint32_t o = GetDataObject(p, j);
        const uint32_t hi = Bits(o, 31, 16);
        const uint32_t lo = Bits(o, 15, 0);
        if (hi == 0) continue;  // an empty upper half ends the object
        AppendFormat(out, "(SVID%d=", k++);
        AppendSvidName(out, hi);
        out += ')';
        if (lo != 0) {
          AppendFormat(out, "(SVID%d=", k++);
          AppendSvidName(out, lo);
          out += ')';
        }
      }
      break;
    }
    case kVdmDiscoverModes:
      // Mode objects are printed as raw hex, numbered from 1 by their object index.
      for (int j = 1; j < n; ++j) AppendFormat(out, "(Mode%d=%08Xh)", j, GetDataObject(p, j));
      break;
    case kVdmAttention:
      // Status is decoded only for the DisplayPort SVID, with bit 7 as the HPD level and bit 8 as
      // IRQ_HPD. Other SVIDs print nothing after the header.
      if (svid == kSvidDisplayPort) {
        const uint32_t st = GetDataObject(p, 1);
        out += Bit(st, 7) ? "(HPD_High)" : "(HPD_Low)";
        if (Bit(st, 8)) out += "(IRQ_HPD)";
      }
      break;
    default:
      break;
  }
}

}  // namespace qv::summary
