#pragma once
// GraphAppearance: the graph's colours (0x00BBGGRR), pen widths and drawing switches. The graph reads them
// once when it is created; only the three area switches are ever written back (when the graph goes away), so
// a colour changed in the profile takes effect at the next start.
#include <cstdint>

#include "core/settings/int_range.h"
#include "core/settings/settings_backend.h"

namespace qv {

struct GraphAppearance {
  uint32_t colorGraph = 16777215;
  uint32_t colorGraphBG = 0;
  uint32_t colorVolBG = 3289600;
  uint32_t colorCurrBG = 12850;
  uint32_t colorWattBG = 3276850;
  uint32_t colorPDBG = 1973790;
  uint32_t colorvRdUSB = 1978930;
  uint32_t colorvRd15 = 3284530;
  uint32_t colorvRd30 = 1978910;
  uint32_t colorVolAxis = 180;
  uint32_t colorCurrAxis = 11796480;
  uint32_t colorWattAxis = 21120;
  uint32_t colorTimeAxis = 6579300;
  uint32_t colorVBusVol = 255;
  uint32_t colorVBusCurr = 16711680;
  uint32_t colorVBusWatt = 42495;
  uint32_t colorCC1Vol = 65280;
  uint32_t colorCC1Curr = 16776960;
  uint32_t colorCC1Watt = 13158400;
  uint32_t colorCC2Vol = 65535;
  uint32_t colorCC2Curr = 16711935;
  uint32_t colorCC2Watt = 13107400;
  uint32_t colorCursor = 16777215;
  uint32_t colorMarkerO = 13158600;
  uint32_t colorMarkerX = 16776960;

  // Pen widths in pixels, clamped into this range when loaded.
  static constexpr IntRange kPenWidthRange{1, 20};
  int32_t vBusVolBold = 3;
  int32_t cc1VolBold = 1;
  int32_t cc2VolBold = 1;
  int32_t vBusCurrBold = 3;
  int32_t cc1CurrBold = 1;
  int32_t cc2CurrBold = 1;
  int32_t vBusWattBold = 1;
  int32_t cc1WattBold = 1;
  int32_t cc2WattBold = 1;

  bool volBGEnabled = true;
  bool currBGEnabled = true;
  bool wattBGEnabled = true;
  bool vRdUSBBGEnabled = true;
  bool vRd15BGEnabled = true;
  bool vRd30BGEnabled = true;
  bool pdBGEnabled = true;
  bool timeAxisEnabled = true;
  bool volAxisEnabled = true;
  bool currAxisEnabled = true;
  bool wattAxisEnabled = true;
  bool enableGraphVoltage = true;
  bool enableGraphCurrent = true;
  bool enableGraphWattage = true;

  // Reads every key; a missing or malformed value keeps its default, a pen width is clamped into range.
  void Load(const SettingsBackend& backend);
  // Writes the voltage, current and wattage area switches, the only appearance keys the program stores.
  void SaveAreaSwitches(SettingsBackend& backend) const;

  bool operator==(const GraphAppearance&) const = default;
};

// Red, green and blue of a stored colour.
constexpr uint8_t ColorRed(uint32_t c) { return static_cast<uint8_t>(c); }
constexpr uint8_t ColorGreen(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t ColorBlue(uint32_t c) { return static_cast<uint8_t>(c >> 16); }

}  // namespace qv
