/*
 * Reads the graph's colours, pen widths and switches through three tables that pair a stored key
 * with a pointer to the GraphAppearance member it fills. Load walks each table the same way: it
 * reads an int, and when the key is missing it falls back to the value of a default-constructed
 * GraphAppearance. SaveAreaSwitches writes only the three area switches, which also appear in
 * kSwitches, so they are read back on the next Load.
 */
#include "core/settings/graph_appearance.h"

#include "core/settings/settings_keys.h"

namespace qv {
namespace {

// One row of a table: a stored key and the member it fills. The three row types differ only in the
// member's type, and that type decides how Load converts the stored int.
struct ColorKey {
  const char* key;
  uint32_t GraphAppearance::*member;
};
struct WidthKey {
  const char* key;
  int32_t GraphAppearance::*member;
};
struct SwitchKey {
  const char* key;
  bool GraphAppearance::*member;
};

using G = GraphAppearance;
constexpr ColorKey kColors[] = {
    {keys::kColorGraph, &G::colorGraph},       {keys::kColorGraphBG, &G::colorGraphBG},
    {keys::kColorVolBG, &G::colorVolBG},       {keys::kColorCurrBG, &G::colorCurrBG},
    {keys::kColorWattBG, &G::colorWattBG},     {keys::kColorPDBG, &G::colorPDBG},
    {keys::kColorvRdUSB, &G::colorvRdUSB},     {keys::kColorvRd15, &G::colorvRd15},
    {keys::kColorvRd30, &G::colorvRd30},       {keys::kColorVolAxis, &G::colorVolAxis},
    {keys::kColorCurrAxis, &G::colorCurrAxis}, {keys::kColorWattAxis, &G::colorWattAxis},
    {keys::kColorTimeAxis, &G::colorTimeAxis}, {keys::kColorVBusVol, &G::colorVBusVol},
    {keys::kColorVBusCurr, &G::colorVBusCurr}, {keys::kColorVBusWatt, &G::colorVBusWatt},
    {keys::kColorCC1Vol, &G::colorCC1Vol},     {keys::kColorCC1Curr, &G::colorCC1Curr},
    {keys::kColorCC1Watt, &G::colorCC1Watt},   {keys::kColorCC2Vol, &G::colorCC2Vol},
    {keys::kColorCC2Curr, &G::colorCC2Curr},   {keys::kColorCC2Watt, &G::colorCC2Watt},
    {keys::kColorCursor, &G::colorCursor},     {keys::kColorMarkerO, &G::colorMarkerO},
    {keys::kColorMarkerX, &G::colorMarkerX},
};
constexpr WidthKey kWidths[] = {
    {keys::kVBusVolBold, &G::vBusVolBold},   {keys::kCC1VolBold, &G::cc1VolBold},
    {keys::kCC2VolBold, &G::cc2VolBold},     {keys::kVBusCurrBold, &G::vBusCurrBold},
    {keys::kCC1CurrBold, &G::cc1CurrBold},   {keys::kCC2CurrBold, &G::cc2CurrBold},
    {keys::kVBusWattBold, &G::vBusWattBold}, {keys::kCC1WattBold, &G::cc1WattBold},
    {keys::kCC2WattBold, &G::cc2WattBold},
};
constexpr SwitchKey kSwitches[] = {
    {keys::kVolBGEnabled, &G::volBGEnabled},
    {keys::kCurrBGEnabled, &G::currBGEnabled},
    {keys::kWattBGEnabled, &G::wattBGEnabled},
    {keys::kvRdUSBBGEnabled, &G::vRdUSBBGEnabled},
    {keys::kvRd15BGEnabled, &G::vRd15BGEnabled},
    {keys::kvRd30BGEnabled, &G::vRd30BGEnabled},
    {keys::kPDBGEnabled, &G::pdBGEnabled},
    {keys::kTimeAxisEnabled, &G::timeAxisEnabled},
    {keys::kVolAxisEnabled, &G::volAxisEnabled},
    {keys::kCurrAxisEnabled, &G::currAxisEnabled},
    {keys::kWattAxisEnabled, &G::wattAxisEnabled},
    {keys::kEnableGraphVoltage, &G::enableGraphVoltage},
    {keys::kEnableGraphCurrent, &G::enableGraphCurrent},
    {keys::kEnableGraphWattage, &G::enableGraphWattage},
};

}  // namespace

void GraphAppearance::Load(const SettingsBackend& b) {
  const GraphAppearance d;
  for (const ColorKey& k : kColors) {
    const std::optional<int32_t> v = b.ReadInt(k.key);
    // A stored int is reinterpreted as unsigned, so a negative value keeps its bits: -1 becomes
    // 0xFFFFFFFF. Colours get no range check.
    this->*k.member = v ? static_cast<uint32_t>(*v) : d.*k.member;
  }
  for (const WidthKey& k : kWidths) {
    const std::optional<int32_t> v = b.ReadInt(k.key);
    // A width outside 1..20 is clamped: a stored 0 gives 1, and 50 gives 20.
    this->*k.member = v ? kPenWidthRange.Clamp(*v) : d.*k.member;
  }
  for (const SwitchKey& k : kSwitches) {
    const std::optional<int32_t> v = b.ReadInt(k.key);
    // Any non-zero value turns the switch on, so 1 and -7 both mean on.
    this->*k.member = v ? *v != 0 : d.*k.member;
  }
}

void GraphAppearance::SaveAreaSwitches(SettingsBackend& b) const {
  // Writes 1 or 0, the values that Load's switch loop reads back as on and off.
  b.WriteInt(keys::kEnableGraphVoltage, enableGraphVoltage ? 1 : 0);
  b.WriteInt(keys::kEnableGraphCurrent, enableGraphCurrent ? 1 : 0);
  b.WriteInt(keys::kEnableGraphWattage, enableGraphWattage ? 1 : 0);
}

}  // namespace qv
