#pragma once
// The series the graph draws, one row each: the sample value it shows (its summary column), the area it is
// drawn in, its colour and pen width in the appearance, the switch button that shows it (or the series whose
// switch it follows), whether it starts shown, and its place in the drawing order. Everything that lists the
// series (the summary, the buttons and their faces, the drawing, the switches) walks this table.
#include <array>
#include <cstdint>

#include "core/capture/capture_records.h"
#include "core/settings/graph_appearance.h"

namespace qv {

enum GraphAreaId : int { kAreaVoltage = 0, kAreaCurrent = 1, kAreaWattage = 2 };

// On-graph buttons.
enum GraphButtonId : int {
  kBtnVoltArea = 339,
  kBtnVbusVol = 324,
  kBtnCc1Vol = 326,
  kBtnCc2Vol = 328,
  kBtnVolZoomIn = 322,
  kBtnVolZoomOut = 323,
  kBtnVolUp = 312,
  kBtnVolDown = 313,
  kBtnVolFit = 341,
  kBtnVbusCurr = 325,
  kBtnCc1Curr = 327,
  kBtnCc2Curr = 329,
  kBtnCurrZoomIn = 320,
  kBtnCurrZoomOut = 321,
  kBtnCurrUp = 314,
  kBtnCurrDown = 315,
  kBtnCurrFit = 342,
  kBtnFlip = 344,
  kBtnCurrArea = 340,
  kBtnWattArea = 365,
  kBtnScrollBack = 316,
  kBtnScrollForward = 317,
  kBtnZoomOut = 319,
  kBtnZoomIn = 318,
  kBtnTimeFit = 343
};

// The series, in the order of the table below (and of the summary's columns).
enum GraphSeries : int {
  kSeriesVbusMv,
  kSeriesCc1Mv,
  kSeriesCc2Mv,
  kSeriesVbusMa,
  kSeriesCc1Ma,
  kSeriesCc2Ma,
  kSeriesVbusMw,
  kSeriesCc1Mw,
  kSeriesCc2Mw,
  kSeriesCount
};

// A power series' value: mV × mA / 1000 in 32-bit integers (a 16-bit pair cannot overflow). The division
// never decreases its argument's order, so the extremes of a run of products give the run's extremes in mW.
inline constexpr int32_t MilliwattsOf(int32_t mvTimesMa) { return mvTimesMa / 1000; }
inline constexpr int32_t PowerMw(int32_t mv, int32_t ma) { return MilliwattsOf(ma * mv); }

struct GraphSeriesInfo {
  enum Line : uint8_t { kVbus, kCc1, kCc2 };
  enum Quantity : uint8_t { kMillivolts, kMilliamps, kMilliwatts };
  GraphSeries id;
  Line line;
  Quantity quantity;
  GraphAreaId area;
  uint32_t GraphAppearance::*color;
  int32_t GraphAppearance::*penWidth;
  int button;              // GraphButtonId of its switch, 0 when it follows another series' switch
  const char* name;        // the switch button's face
  GraphSeries switchedBy;  // the series whose switch shows it; kSeriesCount: shown whenever its area is
  bool shownAtStart;
  int drawRank;  // drawn in rising rank: the VBUS curves over the CC ones
};

inline constexpr std::array<GraphSeriesInfo, kSeriesCount> kGraphSeries = {{
    {kSeriesVbusMv, GraphSeriesInfo::kVbus, GraphSeriesInfo::kMillivolts, kAreaVoltage,
     &GraphAppearance::colorVBusVol, &GraphAppearance::vBusVolBold, kBtnVbusVol, "VBUS", kSeriesVbusMv, true,
     5},
    {kSeriesCc1Mv, GraphSeriesInfo::kCc1, GraphSeriesInfo::kMillivolts, kAreaVoltage,
     &GraphAppearance::colorCC1Vol, &GraphAppearance::cc1VolBold, kBtnCc1Vol, "CC1", kSeriesCc1Mv, true, 2},
    {kSeriesCc2Mv, GraphSeriesInfo::kCc2, GraphSeriesInfo::kMillivolts, kAreaVoltage,
     &GraphAppearance::colorCC2Vol, &GraphAppearance::cc2VolBold, kBtnCc2Vol, "CC2", kSeriesCc2Mv, true, 3},
    {kSeriesVbusMa, GraphSeriesInfo::kVbus, GraphSeriesInfo::kMilliamps, kAreaCurrent,
     &GraphAppearance::colorVBusCurr, &GraphAppearance::vBusCurrBold, kBtnVbusCurr, "VBUS", kSeriesVbusMa,
     true, 4},
    {kSeriesCc1Ma, GraphSeriesInfo::kCc1, GraphSeriesInfo::kMilliamps, kAreaCurrent,
     &GraphAppearance::colorCC1Curr, &GraphAppearance::cc1CurrBold, kBtnCc1Curr, "CC1", kSeriesCc1Ma, false,
     0},
    {kSeriesCc2Ma, GraphSeriesInfo::kCc2, GraphSeriesInfo::kMilliamps, kAreaCurrent,
     &GraphAppearance::colorCC2Curr, &GraphAppearance::cc2CurrBold, kBtnCc2Curr, "CC2", kSeriesCc2Ma, false,
     1},
    {kSeriesVbusMw, GraphSeriesInfo::kVbus, GraphSeriesInfo::kMilliwatts, kAreaWattage,
     &GraphAppearance::colorVBusWatt, &GraphAppearance::vBusWattBold, 0, "VBUS", kSeriesCount, true, 6},
    {kSeriesCc1Mw, GraphSeriesInfo::kCc1, GraphSeriesInfo::kMilliwatts, kAreaWattage,
     &GraphAppearance::colorCC1Watt, &GraphAppearance::cc1WattBold, 0, "CC1", kSeriesCc1Ma, true, 7},
    {kSeriesCc2Mw, GraphSeriesInfo::kCc2, GraphSeriesInfo::kMilliwatts, kAreaWattage,
     &GraphAppearance::colorCC2Watt, &GraphAppearance::cc2WattBold, 0, "CC2", kSeriesCc2Ma, true, 8},
}};

// The value a series shows for a sample (its summary column).
inline constexpr int32_t SeriesValue(const CVbusInfo& s, int series) {
  const GraphSeriesInfo& r = kGraphSeries[static_cast<size_t>(series)];
  const int32_t mv = r.line == GraphSeriesInfo::kVbus  ? s.vbusMv
                     : r.line == GraphSeriesInfo::kCc1 ? s.cc1Mv
                                                       : s.cc2Mv;
  const int32_t ma = r.line == GraphSeriesInfo::kVbus  ? s.vbusMa
                     : r.line == GraphSeriesInfo::kCc1 ? s.cc1Ma
                                                       : s.cc2Ma;
  return r.quantity == GraphSeriesInfo::kMillivolts  ? mv
         : r.quantity == GraphSeriesInfo::kMilliamps ? ma
                                                     : PowerMw(mv, ma);
}

// The colour a series is drawn in; kNoSeriesColor for -1 (no series).
inline constexpr uint32_t kNoSeriesColor = 0xFFFFFF;
inline uint32_t SeriesColor(const GraphAppearance& look, int series) {
  return series >= 0 && series < kSeriesCount ? look.*kGraphSeries[static_cast<size_t>(series)].color
                                              : kNoSeriesColor;
}

}  // namespace qv
