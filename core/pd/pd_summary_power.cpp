// Summaries of the power messages: capabilities (SPR and EPR, source and sink), requests, and the extended
// capabilities blocks.

#include "core/pd/pd_names.h"
#include "core/pd/pd_summary_internal.h"
#include "core/util/little_endian.h"
#include "core/util/strfmt.h"

namespace qv::summary {

namespace {

int Int(uint32_t v) { return static_cast<int>(v); }

void AppendFixedPdo(std::string& out, uint32_t pdo, PdoVariant variant) {
  switch (variant) {
    case PdoVariant::kSource:
      out += "<Fixed>";
      AppendFormat(out, " %d[mV]/%d[mA] ", Int(Bits(pdo, 19, 10) * 50), Int(Bits(pdo, 9, 0) * 10));
      if (Bit(pdo, 29)) out += "(Dual-Role Power)";
      if (Bit(pdo, 28)) out += "(USB Suspend)";
      if (Bit(pdo, 27)) out += "(Unconstrained)";
      if (Bit(pdo, 26)) out += "(USB Communications)";
      if (Bit(pdo, 25)) out += "(Data-Role Data)";
      if (Bit(pdo, 24)) out += "(Unchunked)";
      if (Bit(pdo, 23)) out += "(EPR)";
      AppendFormat(out, "(Peak Current=%d)", Int(Bits(pdo, 21, 20)));
      return;
    case PdoVariant::kSink:
      out += "<Fixed>";
      AppendFormat(out, " %d[mV]/%d[mA] ", Int(Bits(pdo, 19, 10) * 50), Int(Bits(pdo, 9, 0) * 10));
      if (Bit(pdo, 29)) out += "(Dual-Role Power)";
      if (Bit(pdo, 27)) out += "(Unconstrained)";
      if (Bit(pdo, 28)) out += "(Higher Capability)";
      if (Bit(pdo, 26)) out += "(USB Communications)";
      if (Bit(pdo, 25)) out += "(Data-Role Data)";
      break;
    case PdoVariant::kEprSource:
      out += "<Fix>";
      AppendFormat(out, "%.2fV/%.2fA", Bits(pdo, 19, 10) * 50 / 1000.0, Bits(pdo, 9, 0) * 10 / 1000.0);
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
      AppendFormat(out, "%.2fV/%.2fA", Bits(pdo, 19, 10) * 50 / 1000.0, Bits(pdo, 9, 0) * 10 / 1000.0);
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

void AppendAugmentedPdo(std::string& out, uint32_t pdo, bool sink) {
  out += "<APDO:";
  switch (Bits(pdo, 29, 28)) {
    case 0:
      out += "SPR PPS>";
      AppendFormat(out, "%d-%d[mV]/%d[mA]", Int(Bits(pdo, 15, 8) * 100), Int(Bits(pdo, 24, 17) * 100),
                   Int(Bits(pdo, 6, 0) * 50));
      if (!sink && Bit(pdo, 27)) out += "(PPSPowerLimited)";
      break;
    case 1:
      out += "EPR AVS>";
      AppendFormat(out, "%d-%d[mV]", Int(Bits(pdo, 15, 8) * 100), Int(Bits(pdo, 25, 17) * 100));
      AppendFormat(out, "(PDP=%d[W])", Int(Bits(pdo, 7, 0)));
      if (!sink) AppendFormat(out, "(Peak Current=%d)", Int(Bits(pdo, 27, 26)));
      break;
    case 2:
      out += "SPR AVS>";
      AppendFormat(out, "(9-15[V]:%d[mA])(15-20[V]:%d[mA])", Int(Bits(pdo, 19, 10) * 10),
                   Int(Bits(pdo, 9, 0) * 10));
      if (!sink) AppendFormat(out, "(Peak Current=%d)", Int(Bits(pdo, 27, 26)));
      break;
    default:
      out += "Unknown>";
      break;
  }
}

void AppendPdo(std::string& out, int position, uint32_t pdo, PdoVariant variant) {
  const bool epr = variant == PdoVariant::kEprSource || variant == PdoVariant::kEprSink;
  const bool sink = variant == PdoVariant::kSink || variant == PdoVariant::kEprSink;
  AppendFormat(out, "[%d]", position);
  switch (Bits(pdo, 31, 30)) {
    case 0:
      AppendFixedPdo(out, pdo, variant);
      break;
    case 1:
      out += "<Battery>";
      AppendFormat(out, epr ? "%d-%d[mV]" : " %d-%d[mV] ", Int(Bits(pdo, 19, 10) * 50),
                   Int(Bits(pdo, 29, 20) * 50));
      AppendFormat(out, "(MaxPower=%d[mW])", Int(Bits(pdo, 9, 0) * 250));
      break;
    case 2:
      out += "<None-Battery>";
      AppendFormat(out, epr ? "%d-%d[mV]/%d[mA]" : " %d-%d[mV]/%d[mA] ", Int(Bits(pdo, 19, 10) * 50),
                   Int(Bits(pdo, 29, 20) * 50), Int(Bits(pdo, 9, 0) * 10));
      break;
    default:
      AppendAugmentedPdo(out, pdo, sink);
      break;
  }
  out += ' ';
}

// Kind name of a referenced PDO, as a request shows it.
const char* KindName(PdoKind k) {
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

}  // namespace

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

void AppendRequest(std::string& out, const CCCPacket& p, bool epr) {
  if (p.NumDataObjects() != (epr ? 2 : 1)) {
    out += "Invalid Data Objects Count.";
    return;
  }
  const uint32_t rdo = GetDataObject(p, 0);
  const int position = Int(Bits(rdo, 31, 28));
  AppendFormat(out, "Position=%d", position);
  uint32_t pdo = 0;
  if (epr) {
    pdo = GetDataObject(p, 1);  // the copy of the requested PDO
  } else {
    const CCCPacket* caps = p.sourceCapsRef;
    if (caps == nullptr || position < 1 || position > caps->NumDataObjects()) return;
    pdo = GetDataObject(*caps, position - 1);
  }
  const PdoKind kind = ClassifyPdo(pdo);
  out += '<';
  out += KindName(kind);
  out += "> ";
  const bool giveBack = Bit(rdo, 27);
  switch (kind) {
    case PdoKind::kBattery:
      AppendFormat(out, "(Operating Power=%d[mW])", Int(Bits(rdo, 19, 10) * 250));
      AppendFormat(out, giveBack ? "(Min Operating Power=%d[mW])" : "(Max Operating Power=%d[mW])",
                   Int(Bits(rdo, 9, 0) * 250));
      if (giveBack) out += "(GiveBack)";
      break;
    case PdoKind::kFixed:
    case PdoKind::kVariable:
      AppendFormat(out, "(Operating Current=%d[mA])", Int(Bits(rdo, 19, 10) * 10));
      AppendFormat(out, giveBack ? "(Min Operating Current=%d[mA])" : "(Max Operating Current=%d[mA])",
                   Int(Bits(rdo, 9, 0) * 10));
      if (giveBack) out += "(GiveBack)";
      break;
    case PdoKind::kSprPps:
      AppendFormat(out, "(Operating Current=%d[mA])(Output Voltage=%d[mV])", Int(Bits(rdo, 6, 0) * 50),
                   Int(Bits(rdo, 19, 9) * 20));
      break;
    case PdoKind::kEprAvs:
    case PdoKind::kSprAvs:
      AppendFormat(out, "(Operating Current=%d[mA])(Output Voltage=%d[mV])", Int(Bits(rdo, 6, 0) * 50),
                   Int(Bits(rdo, 20, 9) * 25));
      break;
    case PdoKind::kUnknownApdo:
      break;
  }
  if (Bit(rdo, 26)) out += "(Capability Mismatch)";
  if (Bit(rdo, 25)) out += "(USB Commincations Capable)";
  if (Bit(rdo, 24)) out += "(No USB Suspend)";
  if (Bit(rdo, 23)) out += "(Unchunked)";
  if (Bit(rdo, 22)) out += "(EPR)";
}

void AppendSourceCapsExtended(std::string& out, const CCCPacket& p) {
  const std::span<const uint8_t> b = ReassembledBlock(p);
  if (b.size() >= 24) AppendFormat(out, "(SPR Source Rating=%d[W])", b[23] & 0x7F);
  if (b.size() >= 25) AppendFormat(out, "(EPR Source Rating=%d[W])", b[24]);
}

void AppendSinkCapsExtended(std::string& out, const CCCPacket& p) {
  const std::span<const uint8_t> b = ReassembledBlock(p);
  if (b.size() >= 21) {
    AppendFormat(out, "(Sink Min/Ope/Max PDP=%d/%d/%d[W])", b[18] & 0x7F, b[19] & 0x7F, b[20] & 0x7F);
  }
  if (b.size() >= 24) AppendFormat(out, "(EPR Sink Min/Ope/Max PDP=%d/%d/%d[W])", b[21], b[22], b[23]);
}

}  // namespace qv::summary
