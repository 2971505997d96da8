#pragma once
// Power and request data objects: the one reader of their bit layouts. Each object is read into integers in
// the units its fields count in (mV, mA, mW), which the list's texts print as they are; the same reading as
// volts, amperes and watts serves scripts (the JSON output) and the negotiation report.
#include <cstdint>

#include "core/pd/pd_names.h"

namespace qv {

// "Fixed", "Battery", "Variable", "PPS", "AVS" (SPR and EPR), "Unknown".
const char* PdoKindName(PdoKind kind);

// The steps the objects' fields count in, mV, mA or mW a unit; the field list's value texts scale by them
// too.
inline constexpr int kPdoVoltageStepMv = 50;
inline constexpr int kPdoCurrentStepMa = 10;
inline constexpr int kPdoPowerStepMw = 250;
inline constexpr int kApdoVoltageStepMv = 100;
inline constexpr int kApdoCurrentStepMa = 50;
inline constexpr int kPpsRequestVoltageStepMv = 20;
inline constexpr int kAvsRequestVoltageStepMv = 25;

// An SPR AVS object offers two current ranges split at 15 V: 9-15 V and 15-20 V.
inline constexpr int kSprAvsLowMv = 9000;
inline constexpr int kSprAvsSplitMv = 15000;
inline constexpr int kSprAvsHighMv = 20000;

// A power data object in its own units. -1: the object has no such field.
struct PowerObjectFields {
  PdoKind kind = PdoKind::kFixed;
  int minMv = -1;  // a Fixed object offers one voltage (min == max)
  int maxMv = -1;
  int maxMa = -1;         // SPR AVS: the current of its lower range
  int upperRangeMa = -1;  // SPR AVS: the current of its upper range
  int maxMw = -1;         // Battery; EPR AVS: its PDP (whole watts)
};
PowerObjectFields ReadPowerObject(uint32_t pdo);

// A negative number: the object says nothing of it.
struct PowerOffer {
  PdoKind kind = PdoKind::kFixed;
  double minVoltage = -1;  // V; a Fixed object offers one voltage (min == max)
  double maxVoltage = -1;
  double maxCurrent = -1;  // A (an SPR AVS object: the current of its lower range, 9-15 V)
  double maxPower = -1;    // W (a Fixed object: voltage × current)
  bool eprAvs = false;
};

PowerOffer DecodePowerObject(uint32_t pdo);

// The 1-based object position a request refers to (0 is reserved).
inline int RdoPosition(uint32_t rdo) { return static_cast<int>(rdo >> 28); }
inline bool RdoGiveBack(uint32_t rdo) { return ((rdo >> 27) & 1u) != 0; }

// A request data object in its own units, its numbers laid out by the kind of the capability it refers to.
// -1: the object has no such field for that kind.
struct RequestObjectFields {
  int position = 0;
  bool giveBack = false;
  bool capabilityMismatch = false;
  bool usbCommunications = false;
  bool noUsbSuspend = false;
  bool unchunked = false;
  bool epr = false;
  bool kindKnown = false;  // false: the referenced capability is unknown, the numbers below are not read
  PdoKind kind = PdoKind::kFixed;
  int operatingMa = -1;
  int maxMa = -1;  // with giveBack the minimum instead
  int operatingMw = -1;
  int maxMw = -1;  // with giveBack the minimum instead
  int outputMv = -1;
};
// `pdo`: the capability the request refers to (null when unknown).
RequestObjectFields ReadRequestObject(uint32_t rdo, const uint32_t* pdo);

struct PowerRequest {
  int position = 0;        // 1-based object position, 0 is reserved
  bool kindKnown = false;  // false: the referenced capability is unknown, the numbers below are not read
  PdoKind kind = PdoKind::kFixed;
  double operatingCurrent = -1;  // A
  double maxCurrent = -1;        // A; with giveBack the minimum instead
  double operatingPower = -1;    // W (Battery)
  double maxPower = -1;          // W (Battery); with giveBack the minimum instead
  double outputVoltage = -1;     // V (PPS, AVS)
  bool giveBack = false;
  bool capabilityMismatch = false;
  bool epr = false;
};
// `pdo`: the capability the request refers to (null when unknown).
PowerRequest DecodeRequestObject(uint32_t rdo, const uint32_t* pdo);

// The capability a Request or EPR_Request refers to: the copy an EPR_Request carries after its RDO, else the
// object at the request's position in the Source_Capabilities it answers. False when that is unknown.
bool ReferencedPowerObject(const CCCPacket& request, uint32_t& pdo);

// Whether `voltage` (V) lies in what the capability offers, with `tolerance` (a fraction: 0.05 is ±5 %).
bool VoltageWithinOffer(const PowerOffer& offer, double voltage, double requestedVoltage, double tolerance);

}  // namespace qv
