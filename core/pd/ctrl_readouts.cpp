/*
 * Turns plain capture values into what the control strip shows: Run, Pause and Clear enablement
 * from the capture state, formatted VBUS, CC and VCONN readouts, the power-flow picture, Type-C CC
 * class texts and peak-power texts, and pixel rectangles for every control at a given view size.
 * Nothing here touches a window, so each function's output depends only on its arguments.
 * ComputeCtrlTexts relies on CcClassText both for the status text and to tell which CC line
 * carries VCONN.
 */
#include "core/pd/ctrl_readouts.h"

#include <algorithm>
#include <cstdlib>

#include "core/capture/capture_store.h"
#include "core/util/strfmt.h"

namespace qv {

CtrlButtonStates CtrlButtons(const CtrlCaptureState& s) {
  CtrlButtonStates b;
  // Run is offered only when connected, with the thread running, not paused and not yet recording;
  // Pause only in that same live state while recording; Clear whenever the store holds a sample,
  // live or not.
  const bool live = s.connected && s.threadRunning && !s.paused;
  b.run = live && !s.recording;
  b.pause = live && s.recording;
  b.clear = s.hasSamples;
  return b;
}

std::string CcClassText(int32_t mv, int line) {
  const char* name = nullptr;
  if (mv >= 250 && mv <= 610) {
    name = "vRd-USB";
  } else if (mv >= 700 && mv <= 1160) {
    name = "vRd-1.5";
  } else if (mv >= 1310 && mv <= 2040) {
    name = "vRd-3.0";
  } else if ((mv >= 611 && mv <= 699) || (mv >= 1161 && mv <= 1309) || (mv >= 2041 && mv <= 2180)) {
    name = "vRd-Connect";
  }
  if (name == nullptr) return {};
  return Format("%s (CC%d)", name, line + 1);
}

CtrlTexts ComputeCtrlTexts(const std::array<int32_t, 6>& calibrated, bool live, bool reverseCurrent,
                           const SampleExtremes* peaks) {
  CtrlTexts t;
  if (live) {
    // Voltages below 11 mV read as 0, so such a CC line fails the `!= 0` test for VCONN below and
    // shows 0.00 [V].
    auto volts = [](int32_t mv) { return mv < 11 ? 0 : mv; };
    const int32_t vbusMv = volts(calibrated[0]);
    const int32_t cc1Mv = volts(calibrated[2]);
    const int32_t cc2Mv = volts(calibrated[3]);
    const int32_t flip = reverseCurrent ? -1 : 1;
    const int32_t vbusMa = flip * calibrated[1];
    // CC currents are shown in the VBUS current's direction.
    const int32_t sign = vbusMa < 0 ? -1 : 1;
    const int32_t cc1Ma = flip * calibrated[4] * sign;
    const int32_t cc2Ma = flip * calibrated[5] * sign;
    const int32_t absMa = std::abs(vbusMa);

    t.vbusVoltage = Format("%2.2f [V]", vbusMv / 1000.0);
    t.vbusCurrent = Format("%1.3f [A]", absMa / 1000.0);
    // Power is |mA| × mV / 10^6, computed in double: 3000 mA at 20000 mV gives "60.00 [W]".
    t.vbusPower = Format("%3.2f [W]", static_cast<double>(absMa) * vbusMv / 1000.0 / 1000.0);
    t.cc1Voltage = Format("%1.2f [V]", cc1Mv / 1000.0);
    t.cc1Current = Format("%1.3f [A]", cc1Ma / 1000.0);
    t.cc2Voltage = Format("%1.2f [V]", cc2Mv / 1000.0);
    t.cc2Current = Format("%1.3f [A]", cc2Ma / 1000.0);

    // Forward needs at least 1 mA, reverse any negative current; with 0 mA the picture is idle
    // only when VBUS is at least 3001 mV, else none, and the CC status is then hidden.
    if (vbusMa >= 1) {
      t.picture = FlowPicture::kForward;
    } else if (vbusMa < 0) {
      t.picture = FlowPicture::kReverse;
    } else if (vbusMv >= 3001) {
      t.picture = FlowPicture::kIdle;
    }
    t.ccStatusShown = t.picture != FlowPicture::kNone;
    const std::string cc1 = CcClassText(cc1Mv, 0);
    const std::string cc2 = CcClassText(cc2Mv, 1);
    // When both lines are classed, the two texts are joined with no separator, e.g. "vRd-USB
    // (CC1)vRd-USB (CC2)".
    t.ccStatus = cc1 + cc2;

    // VCONN is the unclassed line beside a classed one, when it carries a voltage.
    int vconnMv = 0, vconnMa = 0;
    // When both lines or neither are classed, VCONN stays 0 and shows "0.00 [V]" and "0.00 [W]".
    if (!cc1.empty() && cc2.empty() && cc2Mv != 0) {
      vconnMv = cc2Mv;
      vconnMa = cc2Ma;
    } else if (!cc2.empty() && cc1.empty() && cc1Mv != 0) {
      vconnMv = cc1Mv;
      vconnMa = cc1Ma;
    }
    t.vconnVoltage = Format("%1.2f [V]", vconnMv / 1000.0);
    t.vconnPower = Format("%3.2f [W]", static_cast<double>(vconnMa) * vconnMv / 1000.0 / 1000.0);
  }
  // Each peak paragraph appears only when its power is nonzero; all values are thousandths divided
  // by 1000 for display.
  if (peaks != nullptr) {
    if (peaks->highestVbusPower != 0)
      t.peak +=
          Format("Peak VBUS Power\n  %3.2f [W] (%2.2f [V] %1.3f [A])\n", peaks->highestVbusPower / 1000.0,
                 peaks->highestVbusPowerMv / 1000.0, peaks->highestVbusPowerMa / 1000.0);
    if (peaks->lowestVbusPower != 0)
      t.peak += Format("Peak VBUS Power (Dir=Rvs)\n  %3.2f [W] (%2.2f [V] %1.3f [A])\n",
                       peaks->lowestVbusPower / 1000.0, peaks->lowestVbusPowerMv / 1000.0,
                       peaks->lowestVbusPowerMa / 1000.0);
  }
  return t;
}

CtrlLayout ComputeCtrlLayout(int viewHeight, int viewWidth) {
  CtrlLayout l;
  const int h = std::clamp(viewHeight, kCtrlMinHeight, kCtrlMaxHeight);
  // Three rows at y = 7, r + 14 and 2r + 21 fill the clamped height: h = 80 gives r = 19, w = 95,
  // r15 = 28.
  const int r = (h - 21) / 3;
  const int w = 5 * r;
  const int r15 = static_cast<int>(1.5 * r);
  l.rowHeight = r;
  l.columnWidth = w;
  l.picture = {7, 7, w, 7 + r15};
  // The formula's sizes, with floors so that a low strip keeps readable text.
  l.readoutFontHeight = std::max(r - 2, kCtrlMinFontHeight);
  l.ccStatusFontHeight = std::max((h - 21) / 6 - 2, kCtrlMinFontHeight);
  l.peakFontHeight = std::max(static_cast<int>(0.7 * r) - 2, kCtrlMinFontHeight);
  l.ccStatus = {7, 14 + r15, w, std::max((h - 21) / 6, l.ccStatusFontHeight)};
  l.vbusPower = {7, l.ccStatus.y + l.ccStatus.h, w, r};
  int x = w + 14;
  // Columns sit 7 pixels apart, right of the picture column at x = 7: x = w + 14, 2w + 21, 3w +
  // 28, 4w + 35.
  for (int c = 0; c < 4; ++c) {
    if (c == 1) x = 2 * w + 21;
    if (c >= 2) x += w + 7;
    l.title[static_cast<size_t>(c)] = {x, 7, w, r};
    l.voltage[static_cast<size_t>(c)] = {x, r + 14, w, r};
    l.current[static_cast<size_t>(c)] = {x, 2 * r + 21, w, r};
  }
  const int side = h - 7;
  const int runX = l.title[3].x + w + 14;
  // Narrow view: the buttons give up what the peak text lacks, each a third, down to their smallest side.
  const int formulaRight = runX + 2 * h + side + 14 + 3 * side;
  const int deficit = viewWidth < formulaRight ? formulaRight - viewWidth : 0;
  const int button = std::max(side - (deficit + 2) / 3, std::min(side, kCtrlMinButtonSide));
  const int step = button + 7;
  l.run = {runX, 7, button, button};
  l.pause = {runX + step, 7, button, button};
  l.clear = {runX + 2 * step, 7, button, button};
  // The peak box keeps its 3 × side width and only moves left by what the three buttons gave up.
  l.peak = {l.clear.x + button + 14, 7, 3 * side, side};
  return l;
}

int ClampCtrlViewHeight(int height) {
  // Zero stays 0 because it stands for automatic height rather than a size.
  return height == 0 ? 0 : std::clamp(height, kCtrlMinHeight, kCtrlMaxHeight);
}

// Example: a 700-pixel window gives 100, a 420-pixel one 80.
int AutoCtrlHeight(int windowHeight) {
  return std::clamp(windowHeight / 7, kCtrlMinHeight, kCtrlAutoMaxHeight);
}

}  // namespace qv
