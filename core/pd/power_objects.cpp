/*
 * Reads 32-bit power and request data objects by their kind. ReadPowerObject and ReadRequestObject
 * pull bit fields with Bits and Bit and scale them into whole mV, mA and mW. The Decode functions
 * turn those integers into volts, amperes and watts through Units. A request's numbers depend on
 * the capability it refers to, so ReferencedPowerObject finds that object first and passes it in
 * as the pdo pointer. VoltageWithinOffer then checks a measured voltage against a decoded offer,
 * and any field a kind lacks stays -1 in both forms.
 */
#include "core/pd/power_objects.h"

#include "core/pd/word_bits.h"
#include "core/util/pd_vocabulary.h"

namespace qv {

namespace {

// A field counts steps: a voltage field of 100 with a 50 mV step gives 5000 mV.
int Scaled(uint32_t field, int step) { return static_cast<int>(field) * step; }

// Converted once, from whole units, so that a number reads as it is written (0.35, not 0.35000000000000003).
double Units(int thousandths) { return thousandths < 0 ? -1 : thousandths / 1000.0; }

}  // namespace

// Both AVS kinds share one name; default catches any value outside the listed kinds.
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

PowerObjectFields ReadPowerObject(uint32_t pdo) {
  PowerObjectFields f;
  // The kind alone chooses the bit layout; kUnknownApdo reads no fields, so every number stays -1.
  f.kind = ClassifyPdo(pdo);
  switch (f.kind) {
    case PdoKind::kFixed:
      // With a voltage field of 100 and a current field of 300 this gives 5000 mV and 3000 mA, so
      // maxMw = (15000000 + 500) / 1000 = 15000.
      f.minMv = f.maxMv = Scaled(Bits(pdo, 19, 10), kPdoVoltageStepMv);
      f.maxMa = Scaled(Bits(pdo, 9, 0), kPdoCurrentStepMa);
      // mV × mA is in µW, in steps of 500: to the milliwatt, halves up, so that every reader rounds alike.
      f.maxMw = static_cast<int>((int64_t{f.maxMv} * f.maxMa + 500) / 1000);
      break;
    case PdoKind::kBattery:
      f.minMv = Scaled(Bits(pdo, 19, 10), kPdoVoltageStepMv);
      f.maxMv = Scaled(Bits(pdo, 29, 20), kPdoVoltageStepMv);
      // A Battery object offers power instead of current, so maxMa stays -1.
      f.maxMw = Scaled(Bits(pdo, 9, 0), kPdoPowerStepMw);
      break;
    case PdoKind::kVariable:
      f.minMv = Scaled(Bits(pdo, 19, 10), kPdoVoltageStepMv);
      f.maxMv = Scaled(Bits(pdo, 29, 20), kPdoVoltageStepMv);
      f.maxMa = Scaled(Bits(pdo, 9, 0), kPdoCurrentStepMa);
      break;
    case PdoKind::kSprPps:
      f.minMv = Scaled(Bits(pdo, 15, 8), kApdoVoltageStepMv);
      f.maxMv = Scaled(Bits(pdo, 24, 17), kApdoVoltageStepMv);
      f.maxMa = Scaled(Bits(pdo, 6, 0), kApdoCurrentStepMa);
      break;
    case PdoKind::kEprAvs:
      f.minMv = Scaled(Bits(pdo, 15, 8), kApdoVoltageStepMv);
      f.maxMv = Scaled(Bits(pdo, 25, 17), kApdoVoltageStepMv);
      // The power field counts whole watts, so 140 becomes 140000 mW; this kind has no current
      // field and maxMa stays -1.
      f.maxMw = Scaled(Bits(pdo, 7, 0), 1000);
      break;
    case PdoKind::kSprAvs:
      // The low end is a constant, not read from the object.
      f.minMv = kSprAvsLowMv;
      f.maxMa = Scaled(Bits(pdo, 19, 10), kPdoCurrentStepMa);
      f.upperRangeMa = Scaled(Bits(pdo, 9, 0), kPdoCurrentStepMa);
      // No current for the upper range: the source's range ends where it begins.
      f.maxMv = f.upperRangeMa > 0 ? kSprAvsHighMv : kSprAvsSplitMv;
      break;
    case PdoKind::kUnknownApdo:
      break;
  }
  return f;
}

PowerOffer DecodePowerObject(uint32_t pdo) {
  const PowerObjectFields f = ReadPowerObject(pdo);
  PowerOffer o;
  o.kind = f.kind;
  o.eprAvs = f.kind == PdoKind::kEprAvs;
  // Units turns every -1 into -1 and otherwise divides by 1000, so 15000 mW becomes 15 W.
  o.minVoltage = Units(f.minMv);
  o.maxVoltage = Units(f.maxMv);
  o.maxCurrent = Units(f.maxMa);
  o.maxPower = Units(f.maxMw);
  return o;
}

RequestObjectFields ReadRequestObject(uint32_t rdo, const uint32_t* pdo) {
  RequestObjectFields r;
  r.position = RdoPosition(rdo);
  r.giveBack = RdoGiveBack(rdo);
  r.capabilityMismatch = Bit(rdo, 26);
  r.usbCommunications = Bit(rdo, 25);
  r.noUsbSuspend = Bit(rdo, 24);
  r.unchunked = Bit(rdo, 23);
  r.epr = Bit(rdo, 22);
  // Without the capability only the position and flags are known: kindKnown stays false and every
  // number stays -1.
  if (pdo == nullptr) return r;
  r.kindKnown = true;
  r.kind = ClassifyPdo(*pdo);
  switch (r.kind) {
    case PdoKind::kFixed:
    case PdoKind::kVariable:
      r.operatingMa = Scaled(Bits(rdo, 19, 10), kPdoCurrentStepMa);
      r.maxMa = Scaled(Bits(rdo, 9, 0), kPdoCurrentStepMa);
      break;
    case PdoKind::kBattery:
      r.operatingMw = Scaled(Bits(rdo, 19, 10), kPdoPowerStepMw);
      r.maxMw = Scaled(Bits(rdo, 9, 0), kPdoPowerStepMw);
      break;
    case PdoKind::kSprPps:
      r.operatingMa = Scaled(Bits(rdo, 6, 0), kApdoCurrentStepMa);
      // The voltage field, bits 19..9, counts 20 mV steps, so 450 gives 9000 mV.
      r.outputMv = Scaled(Bits(rdo, 19, 9), kPpsRequestVoltageStepMv);
      break;
    case PdoKind::kEprAvs:
    case PdoKind::kSprAvs:
      r.operatingMa = Scaled(Bits(rdo, 6, 0), kApdoCurrentStepMa);
      // The AVS voltage field is one bit wider (20..9) and counts 25 mV steps; both AVS kinds
      // share this layout.
      r.outputMv = Scaled(Bits(rdo, 20, 9), kAvsRequestVoltageStepMv);
      break;
    case PdoKind::kUnknownApdo:
      break;
  }
  return r;
}

PowerRequest DecodeRequestObject(uint32_t rdo, const uint32_t* pdo) {
  const RequestObjectFields f = ReadRequestObject(rdo, pdo);
  PowerRequest r;
  r.position = f.position;
  r.kindKnown = f.kindKnown;
  r.kind = f.kind;
  r.operatingCurrent = Units(f.operatingMa);
  r.maxCurrent = Units(f.maxMa);
  r.operatingPower = Units(f.operatingMw);
  r.maxPower = Units(f.maxMw);
  r.outputVoltage = Units(f.outputMv);
  r.giveBack = f.giveBack;
  r.capabilityMismatch = f.capabilityMismatch;
  r.epr = f.epr;
  return r;
}

bool ReferencedPowerObject(const CCCPacket& request, uint32_t& pdo) {
  // An EPR_Request carries the capability as its second data object, so that copy is used
  // directly; with fewer than two objects there is none.
  if (request.IsDataMessage() && request.GetMessageType() == kDataEprRequest) {
    if (request.NumDataObjects() < 2) return false;
    pdo = GetDataObject(request, 1);
    return true;
  }
  // Otherwise the position is 1-based within the linked Source_Capabilities. Position 0, a
  // position past its object count, or no linked capabilities all give false and leave pdo
  // unchanged.
  const int position = RdoPosition(GetDataObject(request, 0));
  const CCCPacket* caps = request.sourceCapsRef;
  if (caps == nullptr || position < 1 || position > caps->NumDataObjects()) return false;
  pdo = GetDataObject(*caps, position - 1);
  return true;
}

bool VoltageWithinOffer(const PowerOffer& offer, double voltage, double requestedVoltage, double tolerance) {
  // An offer with no voltage range cannot be checked.
  if (offer.minVoltage < 0 || offer.maxVoltage < 0) return false;
  // A programmable supply is held to the voltage asked for, a fixed or ranged one to what it offers.
  const double low = requestedVoltage >= 0 ? requestedVoltage : offer.minVoltage;
  const double high = requestedVoltage >= 0 ? requestedVoltage : offer.maxVoltage;
  // A 5 V Fixed offer with tolerance 0.05 accepts 4.75 to 5.25 V. A PPS request for 9 V accepts
  // 8.55 to 9.45 V, whatever the offer's range.
  return voltage >= low * (1 - tolerance) && voltage <= high * (1 + tolerance);
}

}  // namespace qv
