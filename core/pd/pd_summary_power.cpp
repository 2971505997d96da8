// Summaries of the power messages: capabilities (SPR and EPR, source and sink), requests, and the extended
// capabilities blocks.

#include "core/pd/pd_names.h"
#include "core/pd/pd_summary_internal.h"
#include "core/pd/power_objects.h"
#include "core/util/little_endian.h"
#include "core/util/strfmt.h"

namespace qv::summary {

namespace {

// Converts unsigned field values for %d format specifiers.
int Int(uint32_t v) { return static_cast<int>(v); }

// The fixed object's flags differ between source and sink and between the SPR and EPR texts; its numbers do
// not.
void AppendFixedPdo(std::string& out, uint32_t pdo, const PowerObjectFields& f, PdoVariant variant) {
  // The source variants return from inside the switch. The two sink variants break out to the fast
  // role swap switch below, which reads bits 24..23; a source prints those same bits as its
  // Unchunked and EPR flags.
  switch (variant) {
    case PdoVariant::kSource:
      out += "<Fixed>";
      // SPR texts show whole millivolts and milliamps padded with spaces. The EPR texts below show
      // volts and amps with two decimals, so 20000 mV and 5000 mA become "20.00V/5.00A".
      AppendFormat(out, " %d[mV]/%d[mA] ", f.maxMv, f.maxMa);
      if (Bit(pdo, 29)) out += "(Dual-Role Power)";
      if (Bit(pdo, 28)) out += "(USB Suspend)";
      if (Bit(pdo, 27)) out += "(Unconstrained)";
      if (Bit(pdo, 26)) out += "(USB Communications)";
      if (Bit(pdo, 25)) out += "(Data-Role Data)";
      if (Bit(pdo, 24)) out += "(Unchunked)";
      if (Bit(pdo, 23)) out += "(EPR)";
      // The two peak current bits are printed as a raw number, 0-3.
      AppendFormat(out, "(Peak Current=%d)", Int(Bits(pdo, 21, 20)));
      return;
    case PdoVariant::kSink:
      out += "<Fixed>";
      AppendFormat(out, " %d[mV]/%d[mA] ", f.maxMv, f.maxMa);
      if (Bit(pdo, 29)) out += "(Dual-Role Power)";
      if (Bit(pdo, 27)) out += "(Unconstrained)";
      // The sink text prints bit 27 (Unconstrained) before bit 28 (Higher Capability), unlike the
      // numeric order used for sources.
      if (Bit(pdo, 28)) out += "(Higher Capability)";
      if (Bit(pdo, 26)) out += "(USB Communications)";
      if (Bit(pdo, 25)) out += "(Data-Role Data)";
      break;
    case PdoVariant::kEprSource:
      out += "<Fix>";
      AppendFormat(out, "%.2fV/%.2fA", f.maxMv / 1000.0, f.maxMa / 1000.0);
      if (Bit(pdo, 29)) out += "(DRP)";
      if (Bit(pdo, 28)) out += "(USB Suspend)";
      if (Bit(pdo, 27)) out += "(Unconstrained)";
      if (Bit(pdo, 26)) out += "(USB Comm)";
      if (Bit(pdo, 25)) out += "(DRD)";
      if (Bit(pdo, 24)) out += "(Unchunked)";
      if (Bit(pdo, 23)) out += "(EPR)";
      return;
    case PdoVariant::kEprSink:
      out += "<Fix>";
      AppendFormat(out, "%.2fV/%.2fA", f.maxMv / 1000.0, f.maxMa / 1000.0);
      if (Bit(pdo, 29)) out += "(DRP)";
      if (Bit(pdo, 27)) out += "(Unconstrained)";
      if (Bit(pdo, 28)) out += "(HiCap)";
      if (Bit(pdo, 26)) out += "(USB Comm)";
      if (Bit(pdo, 25)) out += "(DRD)";
      break;
  }
  // Sink variants end with the fast role swap current.
  switch (Bits(pdo, 24, 23)) {
    case 1:
      out += "(FRSwap Default USB)";
      break;
    case 2:
      out += "(FRSwap 1.5A@5V)";
      break;
    case 3:
      out += "(FRSwap 3.0A@5V)";
      break;
    default:
      break;
  }
}

// Kind name of a power object as the texts show it (in angle brackets); an augmented one's is the same in a
// capability and in a request that refers to it.
const char* KindName(PdoKind k) {
  // Any value outside the six named kinds falls to "APDO:Unknown".
  switch (k) {
    case PdoKind::kFixed:
      return "Fixed";
    case PdoKind::kBattery:
      return "Battery";
    case PdoKind::kVariable:
      return "Variable";
    case PdoKind::kSprPps:
      return "APDO:SPR PPS";
    case PdoKind::kEprAvs:
      return "APDO:EPR AVS";
    case PdoKind::kSprAvs:
      return "APDO:SPR AVS";
    default:
      return "APDO:Unknown";
  }
}

// Every object starts with its 1-based position in brackets and ends with one space. The field
// values come from ReadPowerObject; this function only chooses the text. The epr flag drops the
// padding spaces in the battery and variable texts, and the sink flag suppresses the source-only
// PPS-limited and peak current notes.
void AppendPdo(std::string& out, int position, uint32_t pdo, PdoVariant variant) {
  const bool epr = variant == PdoVariant::kEprSource || variant == PdoVariant::kEprSink;
  const bool sink = variant == PdoVariant::kSink || variant == PdoVariant::kEprSink;
  const PowerObjectFields f = ReadPowerObject(pdo);
  AppendFormat(out, "[%d]", position);
  switch (f.kind) {
    case PdoKind::kFixed:
      AppendFixedPdo(out, pdo, f, variant);
      break;
    case PdoKind::kBattery:
      out += "<Battery>";
      AppendFormat(out, epr ? "%d-%d[mV]" : " %d-%d[mV] ", f.minMv, f.maxMv);
      AppendFormat(out, "(MaxPower=%d[mW])", f.maxMw);
      break;
    case PdoKind::kVariable:
      out += "<None-Battery>";
      AppendFormat(out, epr ? "%d-%d[mV]/%d[mA]" : " %d-%d[mV]/%d[mA] ", f.minMv, f.maxMv, f.maxMa);
      break;
    case PdoKind::kSprPps:
      AppendFormat(out, "<%s>%d-%d[mV]/%d[mA]", KindName(f.kind), f.minMv, f.maxMv, f.maxMa);
      if (!sink && Bit(pdo, 27)) out += "(PPSPowerLimited)";
      break;
    case PdoKind::kEprAvs:
      // The PDP is maxMw in whole watts by integer division; for example, 140000 mW prints as 140.
      AppendFormat(out, "<%s>%d-%d[mV](PDP=%d[W])", KindName(f.kind), f.minMv, f.maxMv, f.maxMw / 1000);
      if (!sink) AppendFormat(out, "(Peak Current=%d)", Int(Bits(pdo, 27, 26)));
      break;
    case PdoKind::kSprAvs:
      // Two ranges split at kSprAvsSplitMv. The lower runs from the object's minimum to the split
      // voltage at maxMa, and the upper from the split to kSprAvsHighMv at upperRangeMa. All
      // voltages are in whole volts by integer division.
      AppendFormat(out, "<%s>(%d-%d[V]:%d[mA])(%d-%d[V]:%d[mA])", KindName(f.kind), f.minMv / 1000,
                   kSprAvsSplitMv / 1000, f.maxMa, kSprAvsSplitMv / 1000, kSprAvsHighMv / 1000,
                   f.upperRangeMa);
      if (!sink) AppendFormat(out, "(Peak Current=%d)", Int(Bits(pdo, 27, 26)));
      break;
    case PdoKind::kUnknownApdo:
      AppendFormat(out, "<%s>", KindName(f.kind));
      break;
  }
  out += ' ';
}

}  // namespace

// The SPR variants read each data object of the message itself. The EPR variants read
// little-endian words from the reassembled block and ignore any bytes past the last full word; an
// empty span prints nothing. A zero word is skipped but still takes its position, so words A, 0, B
// print as [1] and [3].
void AppendPowerObjects(std::string& out, const CCCPacket& p, PdoVariant variant) {
  if (variant == PdoVariant::kSource || variant == PdoVariant::kSink) {
    const int n = p.NumDataObjects();
    for (int i = 0; i < n; ++i) AppendPdo(out, i + 1, GetDataObject(p, i), variant);
    return;
  }
  // EPR capabilities: the whole reassembled block, shown on the message that carries its first chunk. A zero
  // word is an empty position.
  const std::span<const uint8_t> block = ReassembledBlock(p);
  const size_t words = block.size() / 4;
  for (size_t w = 0; w < words; ++w) {
    const uint32_t pdo = ReadU32(block.data() + 4 * w);
    if (pdo != 0) AppendPdo(out, static_cast<int>(w + 1), pdo, variant);
  }
}

// Exactly one data object is required, or two for an EPR request; any other count gives only the
// error text. The position comes from the RDO alone. If ReferencedPowerObject finds no object for
// it, the summary stops there. Otherwise ReadRequestObject interprets the RDO according to that
// object's kind, because the switch below reads current, power or voltage fields depending on the
// kind.
void AppendRequest(std::string& out, const CCCPacket& p, bool epr) {
  if (p.NumDataObjects() != (epr ? 2 : 1)) {
    out += "Invalid Data Objects Count.";
    return;
  }
  const uint32_t rdo = GetDataObject(p, 0);
  AppendFormat(out, "Position=%d", RdoPosition(rdo));
  uint32_t pdo = 0;
  if (!ReferencedPowerObject(p, pdo)) return;
  const RequestObjectFields r = ReadRequestObject(rdo, &pdo);
  out += '<';
  out += KindName(r.kind);
  out += "> ";
  switch (r.kind) {
    case PdoKind::kBattery:
      AppendFormat(out, "(Operating Power=%d[mW])", r.operatingMw);
      AppendFormat(out, r.giveBack ? "(Min Operating Power=%d[mW])" : "(Max Operating Power=%d[mW])",
                   r.maxMw);
      if (r.giveBack) out += "(GiveBack)";
      break;
    case PdoKind::kFixed:
    case PdoKind::kVariable:
      AppendFormat(out, "(Operating Current=%d[mA])", r.operatingMa);
      AppendFormat(out, r.giveBack ? "(Min Operating Current=%d[mA])" : "(Max Operating Current=%d[mA])",
                   r.maxMa);
      if (r.giveBack) out += "(GiveBack)";
      break;
    case PdoKind::kSprPps:
    case PdoKind::kEprAvs:
    case PdoKind::kSprAvs:
      AppendFormat(out, "(Operating Current=%d[mA])(Output Voltage=%d[mV])", r.operatingMa, r.outputMv);
      break;
    case PdoKind::kUnknownApdo:
      break;
  }
  // The common flags follow the kind-specific values; an unknown APDO request shows only these
  // flags.
  if (r.capabilityMismatch) out += "(Capability Mismatch)";
  if (r.usbCommunications) out += "(USB Commincations Capable)";
  if (r.noUsbSuspend) out += "(No USB Suspend)";
  if (r.unchunked) out += "(Unchunked)";
  if (r.epr) out += "(EPR)";
}

// Byte 23, masked to 7 bits, is the SPR rating and byte 24 the EPR rating, each in watts. Each is
// printed only when the block reaches it, so a 24-byte block shows only the SPR rating and an
// empty span shows nothing.
void AppendSourceCapsExtended(std::string& out, const CCCPacket& p) {
  const std::span<const uint8_t> b = ReassembledBlock(p);
  if (b.size() >= 24) AppendFormat(out, "(SPR Source Rating=%d[W])", b[23] & 0x7F);
  if (b.size() >= 25) AppendFormat(out, "(EPR Source Rating=%d[W])", b[24]);
}

// Bytes 18-20, masked to 7 bits, are the SPR minimum, operational and maximum PDP. Bytes 21-23,
// unmasked, are the EPR ones. They need blocks of at least 21 and 24 bytes respectively.
void AppendSinkCapsExtended(std::string& out, const CCCPacket& p) {
  const std::span<const uint8_t> b = ReassembledBlock(p);
  if (b.size() >= 21) {
    AppendFormat(out, "(Sink Min/Ope/Max PDP=%d/%d/%d[W])", b[18] & 0x7F, b[19] & 0x7F, b[20] & 0x7F);
  }
  if (b.size() >= 24) AppendFormat(out, "(EPR Sink Min/Ope/Max PDP=%d/%d/%d[W])", b[21], b[22], b[23]);
}

}  // namespace qv::summary
