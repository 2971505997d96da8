// Power and request data objects read back as the synthesizer writes them, and their numbers exact.
#include "core/pd/power_objects.h"

#include <gtest/gtest.h>

#include "core/sim/pd_message.h"

namespace {

namespace sim = qv::sim;
using qv::PdoKind;

// Each synthesized object is read back with ReadPowerObject, and a field its kind does not carry
// is expected as -1. Fixed maximum power is voltage times current: 5000 mV x 3000 mA gives 15000
// mW. The all-ones fixed object gives 51150 x 10230 / 1000 = 523264.5 mW and is expected as
// 523265, so the half rounds up. An SPR AVS object reads 9000 to 20000 mV, or 9000 to 15000 mV
// when its 15-20 V current is 0.
TEST(PowerObjectFields, ReadBackWhatTheSynthesizerWrites) {
  struct Case {
    uint32_t pdo;
    PdoKind kind;
    int minMv, maxMv, maxMa, upperRangeMa, maxMw;
  } cases[] = {
      {sim::FixedSupplyPdo(5000, 3000, sim::kPdoDualRolePower), PdoKind::kFixed, 5000, 5000, 3000, -1, 15000},
      {sim::FixedSupplyPdo(51150, 10230), PdoKind::kFixed, 51150, 51150, 10230, -1, 523265},  // every bit set
      {sim::VariableSupplyPdo(5000, 21000, 2250), PdoKind::kVariable, 5000, 21000, 2250, -1, -1},
      {sim::BatterySupplyPdo(3300, 20000, 45250), PdoKind::kBattery, 3300, 20000, -1, -1, 45250},
      {sim::PpsApdo(3300, 21000, 3250), PdoKind::kSprPps, 3300, 21000, 3250, -1, -1},
      {sim::EprAvsApdo(15000, 48000, 240, 3), PdoKind::kEprAvs, 15000, 48000, -1, -1, 240000},
      {sim::SprAvsApdo(3000, 2250, 1), PdoKind::kSprAvs, 9000, 20000, 3000, 2250, -1},
      {sim::SprAvsApdo(3000, 0, 1), PdoKind::kSprAvs, 9000, 15000, 3000, 0, -1},  // no 15-20 V range
      {0xF0000000u, PdoKind::kUnknownApdo, -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // The object in hex names a failing case, since the cases carry no names.
    SCOPED_TRACE(testing::Message() << std::hex << c.pdo);
    const qv::PowerObjectFields f = qv::ReadPowerObject(c.pdo);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.minMv, c.minMv);
    EXPECT_EQ(f.maxMv, c.maxMv);
    EXPECT_EQ(f.maxMa, c.maxMa);
    EXPECT_EQ(f.upperRangeMa, c.upperRangeMa);
    EXPECT_EQ(f.maxMw, c.maxMw);
  }
}

// A request is read against the capability object it points at, and that kind decides whether its
// fields are currents, powers or an output voltage. The PPS case expects 9020 mV and 2050 mA and
// leaves the maximum current at -1.
TEST(RequestObjectFields, ReadBackByTheReferencedKind) {
  const uint32_t fixed = sim::FixedSupplyPdo(9000, 3000);
  const uint32_t battery = sim::BatterySupplyPdo(5000, 20000, 60000);
  const uint32_t pps = sim::PpsApdo(3300, 21000, 3000);
  const uint32_t avs = sim::EprAvsApdo(15000, 48000, 140);
  struct Case {
    uint32_t rdo;
    const uint32_t* pdo;
    int position, operatingMa, maxMa, operatingMw, maxMw, outputMv;
  } cases[] = {
      {sim::FixedRequestRdo(2, 1230, 3000), &fixed, 2, 1230, 3000, -1, -1, -1},
      {sim::BatteryRequestRdo(3, 10250, 15000), &battery, 3, -1, -1, 10250, 15000, -1},
      {sim::PpsRequestRdo(4, 9020, 2050), &pps, 4, 2050, -1, -1, -1, 9020},
      {sim::AvsRequestRdo(5, 28100, 4950), &avs, 5, 4950, -1, -1, -1, 28100},
      // The referenced capability unknown: only what the object says of itself.
      {sim::FixedRequestRdo(7, 1000, 1000), nullptr, 7, -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rdo);
    const qv::RequestObjectFields r = qv::ReadRequestObject(c.rdo, c.pdo);
    // kindKnown is true exactly when a capability object is passed. Without one, only the position
    // is read and the current and power fields stay -1.
    EXPECT_EQ(r.kindKnown, c.pdo != nullptr);
    EXPECT_EQ(r.position, c.position);
    EXPECT_EQ(r.operatingMa, c.operatingMa);
    EXPECT_EQ(r.maxMa, c.maxMa);
    EXPECT_EQ(r.operatingMw, c.operatingMw);
    EXPECT_EQ(r.maxMw, c.maxMw);
    EXPECT_EQ(r.outputMv, c.outputMv);
  }
  // An all-ones request with no capability: the position field reads 15, its largest value, and
  // every flag bit reads as set.
  const qv::RequestObjectFields flags = qv::ReadRequestObject(0xFFFFFFFFu, nullptr);
  EXPECT_EQ(flags.position, 15);
  EXPECT_TRUE(flags.giveBack && flags.capabilityMismatch && flags.usbCommunications && flags.noUsbSuspend &&
              flags.unchunked && flags.epr);
}

// Volts, amperes and watts are the decimal numbers the objects count in, with no binary residue (a 10 mA step
// times 35 is 0.35 A, not 0.35000000000000003).
TEST(PowerObjectNumbers, ExactInVoltsAmperesAndWatts) {
  // EXPECT_EQ compares doubles exactly, so each decoded value must equal the double nearest its
  // decimal, such as 5.05 for 5050 mV.
  const qv::PowerOffer fixed = qv::DecodePowerObject(sim::FixedSupplyPdo(5050, 1010));
  EXPECT_EQ(fixed.maxVoltage, 5.05);
  EXPECT_EQ(fixed.maxCurrent, 1.01);
  EXPECT_EQ(fixed.maxPower, 5.101);  // 5.1005 W: to the milliwatt, halves up
  EXPECT_EQ(qv::DecodePowerObject(sim::FixedSupplyPdo(3300, 350)).maxCurrent, 0.35);

  const qv::PowerOffer pps = qv::DecodePowerObject(sim::PpsApdo(3300, 5900, 3250));
  EXPECT_EQ(pps.minVoltage, 3.3);
  EXPECT_EQ(pps.maxVoltage, 5.9);
  EXPECT_EQ(pps.maxCurrent, 3.25);
  EXPECT_EQ(qv::DecodePowerObject(sim::BatterySupplyPdo(5000, 20000, 22750)).maxPower, 22.75);
  // The EPR AVS power of 140 W must come out as the whole number 140.0.
  EXPECT_EQ(qv::DecodePowerObject(sim::EprAvsApdo(15000, 48000, 140)).maxPower, 140.0);

  const uint32_t ppsPdo = sim::PpsApdo(3300, 21000, 3000);
  const qv::PowerRequest request = qv::DecodeRequestObject(sim::PpsRequestRdo(1, 9020, 1150), &ppsPdo);
  EXPECT_EQ(request.outputVoltage, 9.02);
  EXPECT_EQ(request.operatingCurrent, 1.15);
  const uint32_t batteryPdo = sim::BatterySupplyPdo(5000, 20000, 60000);
  // The battery request's operating power of 10250 mW reads 10.25 W; its maximum power field is 0
  // here.
  EXPECT_EQ(qv::DecodeRequestObject(sim::BatteryRequestRdo(1, 10250, 0), &batteryPdo).operatingPower, 10.25);
}

}  // namespace
