#include "core/pd/power_objects.h"

namespace qv {

namespace {

constexpr uint32_t Bits(uint32_t v, int hi, int lo) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1u); }
constexpr bool Bit(uint32_t v, int b) { return ((v >> b) & 1u) != 0; }

}  // namespace

const char* PdoKindName(PdoKind kind) {
  switch (kind) {
    case PdoKind::kFixed:
      return "Fixed";
    case PdoKind::kBattery:
      return "Battery";
    case PdoKind::kVariable:
      return "Variable";
    case PdoKind::kSprPps:
      return "PPS";
    case PdoKind::kEprAvs:
    case PdoKind::kSprAvs:
      return "AVS";
    default:
      return "Unknown";
  }
}

PowerOffer DecodePowerObject(uint32_t pdo) {
  PowerOffer o;
  o.kind = ClassifyPdo(pdo);
  switch (o.kind) {
    case PdoKind::kFixed:
      o.minVoltage = o.maxVoltage = Bits(pdo, 19, 10) * 0.05;
      o.maxCurrent = Bits(pdo, 9, 0) * 0.01;
      o.maxPower = o.maxVoltage * o.maxCurrent;
      break;
    case PdoKind::kBattery:
      o.minVoltage = Bits(pdo, 19, 10) * 0.05;
      o.maxVoltage = Bits(pdo, 29, 20) * 0.05;
      o.maxPower = Bits(pdo, 9, 0) * 0.25;
      break;
    case PdoKind::kVariable:
      o.minVoltage = Bits(pdo, 19, 10) * 0.05;
      o.maxVoltage = Bits(pdo, 29, 20) * 0.05;
      o.maxCurrent = Bits(pdo, 9, 0) * 0.01;
      break;
    case PdoKind::kSprPps:
      o.minVoltage = Bits(pdo, 15, 8) * 0.1;
      o.maxVoltage = Bits(pdo, 24, 17) * 0.1;
      o.maxCurrent = Bits(pdo, 6, 0) * 0.05;
      break;
    case PdoKind::kEprAvs:
      o.eprAvs = true;
      o.minVoltage = Bits(pdo, 15, 8) * 0.1;
      o.maxVoltage = Bits(pdo, 25, 17) * 0.1;
      o.maxPower = Bits(pdo, 7, 0);
      break;
    case PdoKind::kSprAvs:
      o.minVoltage = 9;
      o.maxVoltage = 20;
      o.maxCurrent = Bits(pdo, 19, 10) * 0.01;
      break;
    case PdoKind::kUnknownApdo:
      break;
  }
  return o;
}

PowerRequest DecodeRequestObject(uint32_t rdo, const uint32_t* pdo) {
  PowerRequest r;
  r.position = static_cast<int>(Bits(rdo, 31, 28));
  r.giveBack = Bit(rdo, 27);
  r.capabilityMismatch = Bit(rdo, 26);
  r.epr = Bit(rdo, 22);
  if (pdo == nullptr) return r;
  r.kindKnown = true;
  r.kind = ClassifyPdo(*pdo);
  switch (r.kind) {
    case PdoKind::kFixed:
    case PdoKind::kVariable:
      r.operatingCurrent = Bits(rdo, 19, 10) * 0.01;
      r.maxCurrent = Bits(rdo, 9, 0) * 0.01;
      break;
    case PdoKind::kBattery:
      r.operatingPower = Bits(rdo, 19, 10) * 0.25;
      r.maxPower = Bits(rdo, 9, 0) * 0.25;
      break;
    case PdoKind::kSprPps:
      r.operatingCurrent = Bits(rdo, 6, 0) * 0.05;
      r.outputVoltage = Bits(rdo, 19, 9) * 0.02;
      break;
    case PdoKind::kEprAvs:
    case PdoKind::kSprAvs:
      r.operatingCurrent = Bits(rdo, 6, 0) * 0.05;
      r.outputVoltage = Bits(rdo, 20, 9) * 0.025;
      break;
    case PdoKind::kUnknownApdo:
      break;
  }
  return r;
}

bool VoltageWithinOffer(const PowerOffer& offer, double voltage, double requestedVoltage, double tolerance) {
  if (offer.minVoltage < 0 || offer.maxVoltage < 0) return false;
  // A programmable supply is held to the voltage asked for, a fixed or ranged one to what it offers.
  const double low = requestedVoltage >= 0 ? requestedVoltage : offer.minVoltage;
  const double high = requestedVoltage >= 0 ? requestedVoltage : offer.maxVoltage;
  return voltage >= low * (1 - tolerance) && voltage <= high * (1 + tolerance);
}

}  // namespace qv
