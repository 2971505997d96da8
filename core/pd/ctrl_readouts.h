#pragma once
// The texts and states the control strip shows, computed from plain values so that they are checked
// without a window: readout texts, the power-flow picture, the Type-C CC status, VCONN, the peak texts and
// the button states.
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace qv {

struct SampleExtremes;

// Control ids of the strip (they name the labels and buttons for the owner and the tests).
enum CtrlControlId : int {
  kIdcRun = 1000,
  kIdcPause = 1001,
  kIdcVbusVoltage = 1002,
  kIdcPicture = 1003,
  kIdcVbusCurrent = 1004,
  kIdcCc1Voltage = 1005,
  kIdcCc1Current = 1006,
  kIdcCc2Voltage = 1007,
  kIdcCc2Current = 1008,
  kIdcVbusPower = 1009,
  kIdcClear = 1010,
  kIdcVconnVoltage = 1011,
  kIdcVconnPower = 1012,
  kIdcVbusTitle = 1117,
  kIdcCc1Title = 1118,
  kIdcCc2Title = 1119,
  kIdcCcStatus = 1120,
  kIdcVconnTitle = 1121,
  kIdcPeak = 1160,
};

enum class FlowPicture { kNone, kForward, kReverse, kIdle };

struct CtrlCaptureState {
  bool connected = false;
  bool threadRunning = false;
  bool paused = false;
  bool recording = false;
  bool hasSamples = false;  // the document's store holds a sample
};

struct CtrlButtonStates {
  bool run = false;
  bool pause = false;
  bool clear = false;
};
CtrlButtonStates CtrlButtons(const CtrlCaptureState& state);

struct CtrlTexts {
  std::string vbusVoltage, vbusCurrent, vbusPower;
  std::string cc1Voltage, cc1Current, cc2Voltage, cc2Current;
  std::string vconnVoltage, vconnPower;
  std::string ccStatus;
  bool ccStatusShown = false;
  FlowPicture picture = FlowPicture::kNone;
  std::string peak;
};

// The class text of one CC line's voltage ("vRd-USB (CC1)", ...), "" when the voltage has no class.
// `line` 0 = CC1, 1 = CC2.
std::string CcClassText(int32_t mv, int line);

// One refresh. `calibrated` in ReadoutIndex order (VBUS mV, VBUS mA, CC1 mV, CC2 mV, CC1 mA, CC2 mA).
// `reverseCurrent` (VbusCurrDirReverse) negates the VBUS and CC currents first. `peaks` null: no document.
CtrlTexts ComputeCtrlTexts(const std::array<int32_t, 6>& calibrated, bool live, bool reverseCurrent,
                           const SampleExtremes* peaks);

// The positions of the strip's controls for a view height (the same formula at every resize).
struct CtrlRect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct CtrlLayout {
  int rowHeight = 0;    // r
  int columnWidth = 0;  // w
  CtrlRect picture, ccStatus, vbusPower;
  // Titles, voltages and currents (VCONN: power) of the VBUS, CC1, CC2 and VCONN columns.
  std::array<CtrlRect, 4> title, voltage, current;
  CtrlRect run, pause, clear, peak;
  int readoutFontHeight = 0, ccStatusFontHeight = 0, peakFontHeight = 0;
};
// Heights outside [kCtrlMinHeight, kCtrlMaxHeight] are laid out as the nearest end of the range. A view
// narrower than the formula's width gets smaller buttons (down to kCtrlMinButtonSide) so that the peak
// text moves into view.
CtrlLayout ComputeCtrlLayout(int viewHeight, int viewWidth = std::numeric_limits<int>::max());

// The strip's height range: below kCtrlMinHeight its readouts, CC status and peak text no longer fit in
// readable sizes; above kCtrlMaxHeight the layout does not grow.
inline constexpr int kCtrlMinHeight = 80;
inline constexpr int kCtrlMaxHeight = 200;
// The smallest font cell height of any text of the strip, pixels.
inline constexpr int kCtrlMinFontHeight = 14;
// The smallest side of the Run, Pause and Clear buttons: their 48-pixel images and a margin.
inline constexpr int kCtrlMinButtonSide = 56;
// A strip height as it may be stored or restored (CtrlViewHeight): 0 (automatic) stays 0, anything else,
// INT_MIN included, is brought into [kCtrlMinHeight, kCtrlMaxHeight].
int ClampCtrlViewHeight(int height);
// The strip's height when none is stored: a seventh of the window, from kCtrlMinHeight up to
// kCtrlAutoMaxHeight.
inline constexpr int kCtrlAutoMaxHeight = 100;
int AutoCtrlHeight(int windowHeight);

}  // namespace qv
