#pragma once
// Power and request data objects as numbers: what a capability offers and what a request asks for, in volts,
// amperes and watts. Scripts (the JSON output) and the negotiation report read these; the list's texts are
// in pd_summary.
#include <cstdint>

#include "core/pd/pd_names.h"

namespace qv {

// "Fixed", "Battery", "Variable", "PPS", "AVS" (SPR and EPR), "Unknown".
const char* PdoKindName(PdoKind kind);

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

// Whether `voltage` (V) lies in what the capability offers, with `tolerance` (a fraction: 0.05 is ±5 %).
bool VoltageWithinOffer(const PowerOffer& offer, double voltage, double requestedVoltage, double tolerance);

}  // namespace qv
