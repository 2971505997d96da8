/*
 * Builds the Description column text for a power delivery message. It first checks whether the
 * message is SOP-family, then whether it is extended or carries data objects, then dispatches on
 * its message type. Simple data messages and the extended control message are rendered by local
 * helpers from their first data object or payload byte. Capabilities, requests, extended
 * capability blocks and vendor defined messages go to the summary helpers. ReassembledBlock gives
 * those helpers the payload of a chunked extended message, and only on the message that carries
 * its first chunk. Every helper appends to a caller-owned string.
 */
#include "core/pd/pd_summary.h"

#include <algorithm>

#include "core/pd/field_bits.h"
#include "core/pd/pd_names.h"
#include "core/pd/pd_summary_internal.h"
#include "core/util/pd_vocabulary.h"
#include "core/util/strfmt.h"

namespace qv {

namespace summary {

// A missing buffer, a zero total or a nonzero offset all give an empty span. A message that
// carries a later chunk of the same block therefore renders nothing, and the block is summarised
// once, on its first chunk.
std::span<const uint8_t> ReassembledBlock(const CCCPacket& p) {
  if (p.chunkBuffer == nullptr || p.chunkTotal == 0 || p.chunkOffset != 0) return {};
  // An unchunked message may announce more data than it holds: read no further than the buffer goes.
  const size_t n = ReadableBlockBytes(p);
  return {p.chunkBuffer, n};
}

}  // namespace summary

namespace {

using summary::Bit;
using summary::Bits;

// Text shown when the data object count differs from the one the message type requires. In this
// file only AppendEnterUsb checks for an exact count.
const char* const kInvalidCount = "Invalid Data Objects Count.";

// Decodes the first BIST data object. The mode in bits 31..28 picks one of the eleven texts, and
// the low 16 bits are always appended in hex. For example, 0x50001234 has mode 5 and gives "BIST
// Carrier Mode 2 (16-bit unsigned integer = 1234h)".
void AppendBist(std::string& out, const CCCPacket& p) {
  if (p.NumDataObjects() == 0) {
    out += "No BIST DO";
    return;
  }
  static constexpr const char* kModes[] = {
      "BIST Receiver Mode",          "BIST Transmit Mode",         "Returend BIST Counters",
      "BIST Carrier Mode 0",         "BIST Carrier Mode 1",        "BIST Carrier Mode 2",
      "BIST Carrier Mode 3",         "BIST Eye Pattern",           "BIST Test Data",
      "BIST Shared Test Mode Entry", "BIST Shared Test Mode Exit",
  };
  const uint32_t bdo = GetDataObject(p, 0);
  const uint32_t mode = Bits(bdo, 31, 28);
  // The mode is 4 bits wide (0-15), so values 11-15 fall through to the unknown-code text, which
  // includes their number.
  if (mode < std::size(kModes)) {
    out += kModes[mode];
  } else {
    AppendFormat(out, "(Unknown BIST code %d)", static_cast<int>(mode));
  }
  out += ' ';
  AppendFormat(out, "(16-bit unsigned integer = %04Xh)", Bits(bdo, 15, 0));
}

// The object is printed as one raw 8-digit hex word; none of its fields is decoded.
void AppendCountryCode(std::string& out, const CCCPacket& p) {
  if (p.NumDataObjects() == 0) {
    out += "No Country Code DO";
    return;
  }
  AppendFormat(out, "CCDO=%08Xh)", GetDataObject(p, 0));
}

// Enter_USB must carry exactly one object. It is read as follows: mode in bits 30..28, DRD flags
// in 26 and 25, cable speed in 23..21, cable type in 20..19, cable current in 18..17, and support
// flags in 16..13.
void AppendEnterUsb(std::string& out, const CCCPacket& p) {
  if (p.NumDataObjects() != 1) {
    out += kInvalidCount;
    return;
  }
  const uint32_t eudo = GetDataObject(p, 0);
  switch (Bits(eudo, 30, 28)) {
    case 0:
      out += "USB Mode=USB2.0 ";
      break;
    case 1:
      out += "USB Mode=USB3.2 ";
      break;
    case 2:
      out += "USB Mode=USB4 ";
      break;
    default:
      out += "USB Mode=Unknown ";
      break;
  }
  if (Bit(eudo, 26)) out += "(USB4 DRD)";
  if (Bit(eudo, 25)) out += "(USB3 DRD)";
  static constexpr const char* kSpeeds[] = {
      "(CableSpeed=USB2.0 only)", "(CableSpeed=USB3.2 Gen1)", "(CableSpeed=USB3.2/USB4 Gen2)",
      "(CableSpeed=USB4 Gen3)",   "(CableSpeed=USB4 Gen4)",
  };
  const uint32_t speed = Bits(eudo, 23, 21);
  // Speed values 5-7 have no entry and append nothing.
  if (speed < std::size(kSpeeds)) out += kSpeeds[speed];
  static constexpr const char* kCableTypes[] = {
      "(CableType=Passive)",
      "(CableType=Active Re-timer)",
      "(CableType=Active Re-driver)",
      "(CableType=Optically isolated)",
  };
  // The field is two bits wide, so its value 0-3 always indexes one of the four texts.
  out += kCableTypes[Bits(eudo, 20, 19)];
  // Only current codes 2 and 3 have a text; 0 and 1 append nothing.
  switch (Bits(eudo, 18, 17)) {
    case 2:
      out += "(CableCurrent=3A)";
      break;
    case 3:
      out += "(CableCurrent=5A)";
      break;
    default:
      break;
  }
  if (Bit(eudo, 16)) out += "(PCIe Support)";
  if (Bit(eudo, 15)) out += "(DP Support)";
  if (Bit(eudo, 14)) out += "(TBT Support)";
  if (Bit(eudo, 13)) out += "(Host Present)";
}

// The action is in bits 31..24 and a data byte in 23..16. For Enter (1) the byte is the sink's PDP
// in watts; for Enter Failed (4) it indexes the cause texts. For example, 0x01640000 gives "Enter
// (EPR Sink Operational PDP=100[W])".
void AppendEprMode(std::string& out, const CCCPacket& p) {
  if (p.NumDataObjects() == 0) {
    out += "(No EPR Mode Data Object)";
    return;
  }
  const uint32_t mdo = GetDataObject(p, 0);
  const uint32_t action = Bits(mdo, 31, 24);
  const uint32_t value = Bits(mdo, 23, 16);
  switch (action) {
    case 1:
      out += "Enter";
      AppendFormat(out, " (EPR Sink Operational PDP=%d[W])", static_cast<int>(value));
      break;
    case 2:
      out += "Enter Acknowledged";
      break;
    case 3:
      out += "Enter Succeeded";
      break;
    case 5:
      out += "Exit";
      break;
    case 4: {
      out += "Enter Failed ";
      static constexpr const char* kCauses[] = {
          "(Unknown cause)",
          "(Cable not EPR capable)",
          "(Source failed to become VCONN source)",
          "(EPR Mode Capable bit not set in RDO)",
          "(Source unable to enter EPR Mode)",
          "(EPR Mode Capable bit not set in PDO)",
      };
      // Cause codes 6-255 leave only "Enter Failed " with its trailing space.
      if (value < std::size(kCauses)) out += kCauses[value];
      break;
    }
    default:
      out += "(Unknown Action)";
      break;
  }
}

// Bit 31 selects the port type. The three PDP values are 8-bit watt counts taken from bits 23..16,
// 15..8 and 7..0.
void AppendSourceInfo(std::string& out, const CCCPacket& p) {
  if (p.NumDataObjects() == 0) {
    out += "(No Source Info Data Object)";
    return;
  }
  const uint32_t sido = GetDataObject(p, 0);
  out += Bit(sido, 31) ? "Port Type=Guaranteed" : "Port Type=Managed";
  AppendFormat(out, "(Max PDP=%d[W])(Present PDP=%d[W])(Reported PDP=%d[W])",
               static_cast<int>(Bits(sido, 23, 16)), static_cast<int>(Bits(sido, 15, 8)),
               static_cast<int>(Bits(sido, 7, 0)));
}

// Four 4-bit numbers from the top half of the object, major then minor. For example, 0x32100000
// gives "Revision 3.2, Version 1.0".
void AppendRevision(std::string& out, const CCCPacket& p) {
  if (p.NumDataObjects() == 0) {
    out += "(No Revision Data Object)";
    return;
  }
  const uint32_t rmdo = GetDataObject(p, 0);
  AppendFormat(out, "Revision %d.%d, Version %d.%d", static_cast<int>(Bits(rmdo, 31, 28)),
               static_cast<int>(Bits(rmdo, 27, 24)), static_cast<int>(Bits(rmdo, 23, 20)),
               static_cast<int>(Bits(rmdo, 19, 16)));
}

// The type is data[4], the first payload byte after the 2-byte message header and the 2-byte
// extended header. A data size of 0 or 1 appends nothing, and values outside 1-4 give "(Invalid
// Type)".
void AppendExtendedControl(std::string& out, const CCCPacket& p) {
  if (GetExtDataSize(p) <= 1) return;
  switch (p.data[4]) {
    case 1:
      out += "EPR_Get_Source_Cap";
      break;
    case 2:
      out += "EPR_Get_Sink_Cap";
      break;
    case 3:
      out += "EPR_KeepAlive";
      break;
    case 4:
      out += "EPR_KeepAlive_Ack";
      break;
    default:
      out += "(Invalid Type)";
      break;
  }
}

}  // namespace

// Non-SOP ordered sets get no text. Extended types other than the five listed below, and data
// types without a case, also return with nothing appended.
void AppendDescription(std::string& out, const CCCPacket& p) {
  if (!p.IsSopFamily()) return;
  const int t = p.GetMessageType();
  // Extended messages are tested before the object count because their type number t is read
  // against a separate extended table, not the data message types.
  if (p.IsExtended()) {
    switch (t) {
      case kExtSourceCapabilitiesExtended:
        summary::AppendSourceCapsExtended(out, p);
        return;
      case kExtSinkCapabilitiesExtended:
        summary::AppendSinkCapsExtended(out, p);
        return;
      case kExtExtendedControl:
        AppendExtendedControl(out, p);
        return;
      case kExtEprSourceCapabilities:
        summary::AppendPowerObjects(out, p, summary::PdoVariant::kEprSource);
        return;
      case kExtEprSinkCapabilities:
        summary::AppendPowerObjects(out, p, summary::PdoVariant::kEprSink);
        return;
      default:
        return;
    }
  }
  if (p.NumDataObjects() == 0) return;  // control messages have no summary
  switch (t) {
    case kDataSourceCapabilities:
      summary::AppendPowerObjects(out, p, summary::PdoVariant::kSource);
      return;
    case kDataRequest:
      summary::AppendRequest(out, p, false);
      return;
    case kDataBist:
      AppendBist(out, p);
      return;
    case kDataSinkCapabilities:
      summary::AppendPowerObjects(out, p, summary::PdoVariant::kSink);
      return;
    case kDataGetCountryInfo:
      AppendCountryCode(out, p);
      return;
    case kDataEnterUsb:
      AppendEnterUsb(out, p);
      return;
    case kDataEprRequest:
      summary::AppendRequest(out, p, true);
      return;
    case kDataEprMode:
      AppendEprMode(out, p);
      return;
    case kDataSourceInfo:
      AppendSourceInfo(out, p);
      return;
    case kDataRevision:
      AppendRevision(out, p);
      return;
    case kDataVendorDefined:
      summary::AppendVendorDefined(out, p);
      return;
    default:  // Battery_Status, Alert and the rest
      return;
  }
}

// Convenience wrapper that allocates a fresh string per call. Callers filling many rows can reuse
// one buffer through AppendDescription.
std::string GetDescription(const CCCPacket& p) {
  std::string s;
  AppendDescription(s, p);
  return s;
}

}  // namespace qv
