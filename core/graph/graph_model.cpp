/*
 * Turns a CCaptureStore's samples and PD packets into a graph: CGraphModel holds the view state
 * (zoom in pixels per microsecond, the centre time and the visible range derived from it, and for
 * each of the three areas, voltage, current and wattage in areaOn's order, a scale in pixels per
 * milli-unit and an offset in pixels above the plot bottom), plus the markers and pointer state.
 * Attach binds a store and fits the view, and Layout sets the pixel geometry. The input handlers
 * (keys, buttons, drags, rubber band, wheel) change that state and then call SetVisibleFromCentre
 * or ClipBounds so the derived rows and ranges stay current. BuildScene then emits every draw op
 * into a GraphScene, back to front, reading the same state. Times are display microseconds and
 * values are mV, mA and mW.
 */
#include "core/graph/graph_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/pd/pd_format.h"
#include "core/pd/pd_names.h"
#include "core/tools/find_criteria.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

// Time units in microseconds: kMs is one millisecond, kS one second, and so on up to one day.
constexpr int64_t kMs = 1000, kS = 1000000, kMin = 60 * kS, kH = 60 * kMin, kDay = 24 * kH;
// The text colour used on coloured label backgrounds.
constexpr uint32_t kBlack = 0;

// A milli-unit value converted to pixels at `scale` (pixels per unit), passed through ClampPixel.
int ScaleOf(int32_t v, float scale) { return ClampPixel(static_cast<float>(v) * scale); }

// Division that rounds toward negative infinity, unlike C++ `/`, which truncates toward zero.
// Example: FloorDiv(-7, 2) gives q = -3 with a non-zero remainder and operands of different signs,
// so the result is -4. `b` must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// ---- tables ---------------------------------------------------------------------------------------------

const std::array<TimeAxisStep, 14> kTimeAxisSteps = {{
    {241 * kH, kDay, 10 * kDay, kDay, "day"},
    {25 * kH, 6 * kH, kDay, kDay, "day"},
    {11 * kH, kH, 10 * kH, kH, "h"},
    {61 * kMin, 10 * kMin, kH, kH, "h"},
    {11 * kMin, kMin, 10 * kMin, kMin, "min"},
    {101 * kS, 10 * kS, 100 * kS, kS, "s"},
    {11 * kS, kS, 10 * kS, kS, "s"},
    {1001 * kMs, 100 * kMs, kS, kS, "s"},
    {101 * kMs, 10 * kMs, 100 * kMs, kMs, "ms"},
    {11 * kMs, kMs, 10 * kMs, kMs, "ms"},
    {1001, 100, kMs, kMs, "ms"},
    {101, 10, 100, 1, "us"},
    {11, 1, 10, 1, "us"},
    {0, 1, 1, 1, "us"},
}};

// 640.0 / zoom is the time that 640 pixels cover. The rows run from the widest minSpan down to 0,
// and the first row whose minSpan is at or below that span wins. Example: zoom 0.001 px/us gives a
// span of 640000 us. That is below 1001 ms but above 101 ms, so the row with 10 ms ticks, a label
// every 100 ms and the unit ms is chosen.
TimeAxisStep ChooseTimeAxisStep(float zoom) {
  const auto span = static_cast<int64_t>(640.0 / static_cast<double>(zoom));
  for (const TimeAxisStep& row : kTimeAxisSteps)
    if (span >= row.minSpan) return row;
  // Reached only if no row matched, which the last row's minSpan of 0 rules out for any
  // non-negative span.
  return kTimeAxisSteps.back();
}

// Labels every tick and gives the label enough decimals, or a smaller unit, to tell neighbouring
// ticks apart. Example: the 100 ms tick with unit 1 s needs one decimal, giving "0.1s". The 6 h
// tick with unit day switches the unit to h, giving "6h" and "12h".
TimeAxisStep LabelEveryTick(const TimeAxisStep& step) {
  TimeAxisStep st = step;
  st.label = st.tick;
  st.decimals = 0;
  // Seconds and below divide by ten; days, hours and minutes do not, so there a smaller unit names the tick.
  const bool decimalUnit = st.unit <= kS;
  // Each pass multiplies by ten until the tick is a whole number of units. The count is capped at
  // three decimals.
  for (int64_t scaled = st.tick; scaled % st.unit != 0 && decimalUnit && st.decimals < 3; scaled *= 10)
    ++st.decimals;
  // Units above a second take the largest of hour, minute and second that divides the tick evenly.
  // Example: 6 h % 1 h == 0, so the label reads in hours.
  if (st.tick % st.unit != 0 && !decimalUnit) {
    static constexpr std::pair<int64_t, const char*> kUnits[] = {{kH, "h"}, {kMin, "min"}, {kS, "s"}};
    for (const auto& [unit, suffix] : kUnits)
      if (st.tick % unit == 0) {
        st.unit = unit, st.suffix = suffix;
        break;
      }
  }
  return st;
}

std::string TimeAxisLabel(const TimeAxisStep& step, int64_t t) {
  // The magnitude is taken as unsigned before negating, so even the most negative int64_t has a
  // representable absolute value.
  const uint64_t a = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
  const auto unit = static_cast<uint64_t>(step.unit);
  // Integer part of the unit count, with the sign written separately so that values between -1 and
  // 0 still read "-0.…".
  std::string text = (t < 0 ? "-" : "") + std::to_string(a / unit);
  if (step.decimals > 0) {
    uint64_t scale = 1;
    for (int d = 0; d < step.decimals; ++d) scale *= 10;
    // The fraction is truncated, not rounded, and zero-padded to `decimals` digits. Example: t =
    // 1050000 us in seconds with two decimals gives 50000 * 100 / 1000000 = 5, which is padded to
    // "05", so the label reads "1.05s".
    const std::string frac = std::to_string(a % unit * scale / unit);
    text += "." + std::string(static_cast<size_t>(step.decimals) - frac.size(), '0') + frac;
  }
  return text + step.suffix;
}

// Picks the smallest step whose pixel height exceeds the font height, so labels do not overlap. It
// tries the minor step, then major × 1…maxI (with the value kept within maxValue), then the larger
// multiples below. It returns 0 when nothing fits, and then only zero is labelled. Example: scale
// 0.05 px/mV and font 12 px. The minor 100 mV is 5 px, too small. The major 500 mV is 25 px, so
// the step is 500.
static int LabelStepOf(int minor, int major, float scale, int fontHeight, int maxI, int maxValue) {
  if (fontHeight < ClampPixel(static_cast<float>(minor) * scale)) return minor;
  for (int i = 1; i <= maxI && major * i <= maxValue; ++i)
    if (fontHeight < ClampPixel(static_cast<float>(major) * scale * static_cast<float>(i))) return major * i;
  // A wide range in a low area (100 W in 80 pixels): steps of 10, 20, 50, 100 ... majors rather than no
  // label beside zero.
  for (const int i : {10, 20, 50, 100, 200, 500, 1000}) {
    // The product is computed in 64 bits. Later multiples are only larger, so the first one past
    // maxValue ends the search.
    if (int64_t{major} * i > maxValue) break;
    if (fontHeight < ClampPixel(static_cast<float>(major) * scale * static_cast<float>(i))) return major * i;
  }
  return 0;
}

// plotHeight / scale is the number of millivolts the plot height spans. Under 5 V the steps are
// 100 mV and 500 mV, otherwise 1 V and 5 V. The labels may reach 80000 mV, the same limit as the
// voltage axis loop.
ValueAxisStep VoltageAxisStep(int plotHeight, float scale, int fontHeight) {
  ValueAxisStep st;
  if (static_cast<float>(plotHeight) / scale < 5000.0f)
    st.minor = 100, st.major = 500;
  else
    st.minor = 1000, st.major = 5000;
  // 49 multiples of the major step at most, bounded by 80000 mV.
  st.labelStep = LabelStepOf(st.minor, st.major, scale, fontHeight, 49, 80000);
  st.milli = false;
  return st;
}

// Under 1000 mA across the plot, the 10 mA and 50 mA steps are used with mA labels. Otherwise the
// steps are 100 mA and 500 mA with labels in A. Below 0.03 px/mA a 100 mA step is under 3 px, so
// the minor lines go every 500 mA.
ValueAxisStep CurrentAxisStep(int plotHeight, float scale, int fontHeight) {
  ValueAxisStep st;
  if (static_cast<float>(plotHeight) / scale < 1000.0f) {
    st.minor = 10, st.major = 50, st.milli = true;
  } else {
    st.minor = 100, st.major = 500, st.milli = false;
    if (scale < 0.03f) st.minor = 500;
  }
  st.labelStep = LabelStepOf(st.minor, st.major, scale, fontHeight, 5, 1 << 30);
  return st;
}

ValueAxisStep WattageAxisStep(int plotHeight, float scale, int fontHeight) {
  ValueAxisStep st;
  if (static_cast<float>(plotHeight) / scale < 1000.0f) {
    st.minor = 10, st.major = 50, st.milli = true;
  } else if (scale < 0.002f) {
    st.minor = st.major = 5000, st.milli = false;
  } else {
    st.minor = 100, st.major = 500, st.milli = false;
    if (scale < 0.03f) st.minor = 1000, st.major = 5000;
  }
  st.labelStep = LabelStepOf(st.minor, st.major, scale, fontHeight, 5, 1 << 30);
  return st;
}

// The order of the tests sets precedence: marker A, then marker B, then the selection (all
// compared by address), then marked, invalid and reset packets, and finally the sender port. A
// port other than 1 to 3 gets the same red as an invalid packet.
uint32_t PdBarColor(const CCCPacket& p, const CCCPacket* markerA, const CCCPacket* markerB,
                    const CCCPacket* selected) {
  if (&p == markerA) return Rgb(255, 128, 0);
  if (&p == markerB) return Rgb(255, 0, 128);
  if (&p == selected) return Rgb(100, 100, 255);
  if (p.marked) return Rgb(200, 200, 0);
  if (IsInvalidPacket(p)) return Rgb(255, 0, 0);
  if (p.IsReset()) return Rgb(255, 255, 0);
  switch (p.senderPort) {
    case 1:
      return Rgb(0, 0, 255);
    case 2:
      return Rgb(0, 100, 100);
    case 3:
      return Rgb(100, 100, 0);
    default:
      return Rgb(255, 0, 0);
  }
}

// ---- document side --------------------------------------------------------------------------------------

CGraphModel::CGraphModel(const GraphAppearance& appearance) : look(appearance) {
  // Area visibility starts from the appearance settings. The visible range is then computed from
  // the initial zoom and width members.
  areaOn = {look.enableGraphVoltage, look.enableGraphCurrent, look.enableGraphWattage};
  SetVisibleFromCentre();
}

// Binds the model to `s`, which may be null, and refits everything. The sample summary and the
// cached bar walk are cleared so nothing from the previous store is reused.
void CGraphModel::Attach(CCaptureStore* s, bool reverse) {
  store = s;
  summary.Reset();
  pdWalk.valid = false;
  reverseCurrent = reverse;
  markerO = markerX = 0;
  if (store != nullptr) {
    // A saved marker of kNone64 (unset) is placed at display time 0.
    const auto shown = [&](uint64_t v) { return store->DisplayTime(v == kNone64 ? 0 : v); };
    markerO = shown(store->Marks().graphMarkerO);
    markerX = shown(store->Marks().graphMarkerX);
  }
  highlightO = highlightX = false;
  // The ranges must be current before `flipped` is derived from them and before any fitting.
  RefreshRanges();
  // Flips the current area when its range is mostly negative: minimum at or below zero and maximum
  // smaller than the minimum's magnitude. Example: -3000 to 200 flips. The empty default of -100
  // to 100 does not flip, since 100 < 100 is false.
  flipped = rangeMin[1] <= 0 && rangeMax[1] < -rangeMin[1];
  centre = 0;
  zoom = 1.0f;
  FitTime();
  for (int a = 0; a < 3; ++a) FitArea(a);
}

void CGraphModel::RefreshRanges() {
  // Without samples the time range defaults to 0…100000000 us (100 s), so fitting still has a
  // span.
  if (store == nullptr || store->Samples().empty()) {
    dataFirst = 0;
    dataLast = 100000000;
  } else {
    dataFirst = store->DisplayTime(store->Samples().front().time);
    dataLast = store->DisplayTime(store->Samples().back().time);
  }
  const SampleExtremes ex = store != nullptr ? store->Extremes() : SampleExtremes{};
  rangeMin[0] = ex.lowestVoltage;
  // The voltage range always reaches at least 5000 mV.
  rangeMax[0] = std::max(ex.highestVoltage, 5000);
  // Current and power ranges always include -100…100, so every area has a non-zero span and a zero
  // line. With reverseCurrent the extremes swap and negate. Example: -50…2000 becomes -2000…50,
  // which is then widened to -2000…100.
  auto signedRange = [&](int area, int32_t lo, int32_t hi) {
    if (reverseCurrent) std::swap(lo, hi), lo = -lo, hi = -hi;
    if (lo > hi) std::swap(lo, hi);
    rangeMax[area] = std::max(hi, 100);
    rangeMin[area] = std::min(lo, -100);
  };
  signedRange(1, ex.lowestCurrent, ex.highestCurrent);
  signedRange(2, ex.lowestVbusPower, ex.highestVbusPower);
}

// Keeps the view on growing data. An area is refitted only when the new range goes past what it
// was last fitted to, and the range is merged with the fitted one, so a fitted area never shrinks
// here.
void CGraphModel::AutoScrollStep() {
  RefreshRanges();
  for (int a = 0; a < 3; ++a) {
    if (rangeMin[a] < fittedMin[a] || rangeMax[a] > fittedMax[a]) {
      rangeMin[a] = std::min(rangeMin[a], fittedMin[a]);
      rangeMax[a] = std::max(rangeMax[a], fittedMax[a]);
      FitArea(a);
    }
  }
  if (store != nullptr && !store->Samples().empty()) {
    const int64_t newest = store->DisplayTime(store->Samples().back().time);
    // The view is recentred only when the newest sample falls outside the visible range.
    if (newest < visibleStart || newest > visibleEnd) CentreOn(newest);
  }
}

void CGraphModel::CentreOn(int64_t t) {
  centre = t;
  SetVisibleFromCentre();
}

// Subtracts `shift` from every display-time value the model holds, so markers, view and data range
// stay consistent with one another. The bar cache is keyed on visibleStart and rebuilds on its
// own.
void CGraphModel::ShiftTimes(int64_t shift) {
  markerO -= shift, markerX -= shift;
  centre -= shift;
  visibleStart -= shift, visibleEnd -= shift;
  dataFirst -= shift, dataLast -= shift;
}

// ---- layout and fitting ---------------------------------------------------------------------------------

static int BottomMarginFor(int fontH) { return 4 * fontH < 73 ? 74 : 5 * fontH; }

// The window size is taken as one more than the widget's, and 150-pixel columns are left on each
// side for axis labels and buttons. The plot geometry is recomputed only on a change, but clip
// bounds are always refreshed. Returns whether anything changed. Bottom margin example: fontH 18
// gives 72 < 73, so the margin is 74. fontH 19 gives 5 × 19 = 95.
bool CGraphModel::Layout(int widgetWidth, int widgetHeight, int fontH) {
  const int bm = BottomMarginFor(fontH);
  const int w = widgetWidth + 1, h = widgetHeight + 1;
  const bool changed = bm != bottomMargin || fontH != fontHeight || w != windowWidth || h != windowHeight;
  bottomMargin = bm;
  fontHeight = fontH;
  if (changed) {
    windowWidth = w, windowHeight = h;
    plotLeft = 150, plotTop = kPlotTop;
    plotWidth = std::max(1, w - 300);
    plotHeight = std::max(1, h - kPlotTop - bottomMargin);
  }
  ClipBounds();
  return changed;
}

// The inverse of Layout's plot height, including the −1 that undoes Layout's +1.
int CGraphModel::WidgetHeightForPlot(int plotH, int fontH) {
  return plotH + kPlotTop + BottomMarginFor(fontH) - 1;
}

// At least kMinAreaHeight for each shown area.
int CGraphModel::UsablePlotHeight() const {
  return std::max(kUsablePlotHeight, kMinAreaHeight * AreaCount());
}

// Derives each area's pixel row of zero (zeroY) and its vertical band (clipTop…clipBottom): the
// range's pixel extent plus 16 px on each side, kept inside the plot. Example: plot bottom 600,
// offset 100, range 0…5000 mV at 0.05 px/mV. zeroY is 500, the band top is 500 − 266 = 234 and the
// band bottom is 516.
void CGraphModel::ClipBounds() {
  const int bottom = plotTop + plotHeight;
  for (int a = 0; a < 3; ++a) {
    zeroY[a] = bottom - offset[a];
    int topExt = ScaleOf(rangeMax[a], scale[a]) + 16, botExt = ScaleOf(rangeMin[a], scale[a]) - 16;
    // Flipped current and wattage values are drawn negated, so rangeMin sets the top extent and
    // rangeMax the bottom.
    if (a != kAreaVoltage && flipped) {
      topExt = 16 - ScaleOf(rangeMin[a], scale[a]);
      botExt = -ScaleOf(rangeMax[a], scale[a]) - 16;
    }
    clipTop[a] = std::max(plotTop, zeroY[a] - topExt);
    clipBottom[a] = std::min(bottom, zeroY[a] - botExt);
  }
  // The message band goes 34 px below the band of the first shown area, in the order voltage,
  // current, wattage. With no area shown it sits at mid-plot.
  if (areaOn[0])
    pdTop = clipBottom[0] + 34;
  else if (areaOn[1])
    pdTop = clipBottom[1] + 34;
  else if (areaOn[2])
    pdTop = clipBottom[2] + 34;
  else
    pdTop = plotTop + plotHeight / 2;
  // However an area was zoomed or moved, the message bars stay inside the plot.
  pdTop = std::max(plotTop, std::min(pdTop, plotTop + plotHeight - ClampPixel(16.0f * pdScale)));
  // The readout below the plot stops at mid-plot − 136, which is 68 px before the scroll-back
  // button at m − 68.
  measureWidth = plotLeft + plotWidth / 2 - 136;
}

// Stacks the shown areas from the plot bottom: wattage at base 0, current above wattage when
// wattage is on, voltage above both. `base` is in pixels above the bottom. An AreaHeight of 0
// gives the whole plot to the area.
void CGraphModel::AreaSpan(int area, int& base, int& height) const {
  height = AreaHeight();
  if (height == 0) height = plotHeight;
  base = 0;
  if (area == kAreaVoltage)
    base = (areaOn[1] ? height : 0) + (areaOn[2] ? height : 0);
  else if (area == kAreaCurrent)
    base = areaOn[2] ? height : 0;
}

// The data span fills 99% of the plot width, centred on its midpoint. An empty or reversed span
// uses kMaxZoom. Example: 1000 px over 100000000 us gives 990 / 1e8 = 9.9e-6 px/us, which is then
// clamped to the zoom limits.
void CGraphModel::FitTime() {
  const int64_t span = dataLast - dataFirst;
  zoom = span > 0 ? static_cast<float>(ClampPixel(static_cast<float>(plotWidth) * 0.99f)) /
                        static_cast<float>(span)
                  : kMaxZoom;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  centre = dataFirst + span / 2;
  SetVisibleFromCentre();
}

// Maps the area's range onto 60% of its height, with the bottom of the range 20% up from the
// area's base. Example: h 200 and range -100…1900 give scale 0.06, so zero sits 6 px above the 20%
// line.
void CGraphModel::FitArea(int a) {
  int b = 0, h = 0;
  AreaSpan(a, b, h);
  const float fh = static_cast<float>(h);
  const float span = static_cast<float>(std::max(1, rangeMax[a] - rangeMin[a]));
  fittedMin[a] = rangeMin[a], fittedMax[a] = rangeMax[a];
  // Scale is pixels per milli-unit. The check below catches a zero height as well as NaN.
  scale[a] = 0.6f * fh / span;
  if (!(scale[a] > 0.0f)) scale[a] = 1e-6f;
  const int base = ClampPixel(static_cast<float>(b) + 0.2f * fh);
  // The voltage zero line sits on the 20% line whatever the lowest voltage is. Fitting voltage
  // also resets the message band's offset and scale.
  if (a == kAreaVoltage) {
    offset[a] = base;
    pdOffset = 0;
    pdScale = 1.0f;
  } else {
    // Places the range's bottom on the 20% line. Unflipped, rangeMin (≤ -100) lifts the zero line.
    // Flipped, rangeMax is drawn lowest.
    offset[a] = base + (flipped ? ScaleOf(rangeMax[a], scale[a]) : -ScaleOf(rangeMin[a], scale[a]));
  }
  ClipBounds();
}

void CGraphModel::FitOnAreas() {
  for (int a = 0; a < 3; ++a)
    if (areaOn[a]) FitArea(a);
}

// Fits the voltage area even when it is hidden, unlike FitOnAreas.
void CGraphModel::FitAll() {
  FitTime();
  FitArea(kAreaVoltage);
  if (areaOn[1]) FitArea(kAreaCurrent);
  if (areaOn[2]) FitArea(kAreaWattage);
}

// ---- navigation -----------------------------------------------------------------------------------------

void CGraphModel::SetVisibleFromCentre() {
  // Half the plot width in microseconds. Example: 1000 px at 0.001 px/us gives 500000 us on each
  // side of the centre.
  const auto half = static_cast<int64_t>(static_cast<float>(plotWidth) / zoom / 2.0f);
  visibleStart = centre - half;
  visibleEnd = centre + half;
}

// Returns false when the zoom is already at the limit, so ZoomAt can leave the centre alone.
bool CGraphModel::ZoomIn() {
  const float z = std::min(zoom * 1.2f, kMaxZoom);
  if (z == zoom) return false;
  zoom = z;
  SetVisibleFromCentre();
  return true;
}

bool CGraphModel::ZoomOut() {
  // The factor is the reciprocal of ZoomIn's 1.2 in float.
  const float z = std::max(zoom * 0.83333336f, kMinZoom);
  if (z == zoom) return false;
  zoom = z;
  SetVisibleFromCentre();
  return true;
}

// Steps an eighth of the plot width back. It stops once the centre reaches the data start, though
// the last step may pass it.
bool CGraphModel::ScrollBack() {
  if (centre <= dataFirst) return false;
  centre -= static_cast<int64_t>(static_cast<float>(plotWidth / 8) / zoom);
  SetVisibleFromCentre();
  return true;
}

bool CGraphModel::ScrollForward() {
  if (centre >= dataLast) return false;
  centre += static_cast<int64_t>(static_cast<float>(plotWidth / 8) / zoom);
  SetVisibleFromCentre();
  return true;
}

void CGraphModel::PressKey(GraphKey key) {
  switch (key) {
    case GraphKey::kPageUp:
      ZoomIn();
      break;
    case GraphKey::kPageDown:
      ZoomOut();
      break;
    case GraphKey::kHome:
      FitAll();
      break;
    case GraphKey::kLeft:
      ScrollBack();
      break;
    case GraphKey::kRight:
      ScrollForward();
      break;
    case GraphKey::kUp:
    case GraphKey::kDown:
      // Up and Down move all three areas, hidden ones included.
      for (int a = 0; a < 3; ++a) MoveArea(a, key == GraphKey::kUp);
      break;
  }
}

void CGraphModel::MoveArea(int area, bool up) {
  // One fortieth of the plot height per press. The offset is measured upward, so up adds. Example:
  // a 400 px plot moves 10 px.
  offset[area] += up ? plotHeight / 40 : -(plotHeight / 40);
  ClipBounds();
}

void CGraphModel::ZoomArea(int a, bool in) {
  // The height, in pixels above the zero line, of the value at mid-plot.
  const float mid = static_cast<float>(plotHeight / 2 - offset[a]);
  if (in) {
    scale[a] *= 1.2f;
    // Scaling by 1.2 moves that value to 1.2 × mid, so the offset drops by 0.2 × mid and the value
    // stays at mid-plot. Zooming out uses 1/1.2 − 1 ≈ −0.1667.
    offset[a] -= ClampPixel(mid * 0.20000005f);
  } else {
    scale[a] /= 1.2f;
    offset[a] -= ClampPixel(mid * -0.16666669f);
  }
  ClipBounds();
}

int64_t CGraphModel::TimeAtX(int x) const {
  // The inverse of the x mapping. x left of the plot gives times before visibleStart.
  return visibleStart + static_cast<int64_t>(static_cast<float>(x - plotLeft) / zoom);
}

// Inside the plot's columns, only the first shown area whose band contains y follows vertical
// drags. Elsewhere inside, no area does, and only time pans. Outside the columns (the axis sides),
// all three areas move.
void CGraphModel::BeginDrag(int x, int y) {
  dragX = x, dragY = y;
  dragArea = {false, false, false};
  bool any = false;
  if (x >= plotLeft && x <= plotLeft + plotWidth) {
    for (int a = 0; a < 3 && !any; ++a)
      if (areaOn[a] && y >= clipTop[a] && y <= clipBottom[a]) dragArea[a] = any = true;
  } else {
    dragArea = {true, true, true};
  }
}

void CGraphModel::DragTo(int x, int y) {
  // The drag is incremental from the last point. Screen y grows downward while offsets grow
  // upward, hence the subtraction. The content follows the pointer in time.
  const int dx = x - dragX, dy = y - dragY;
  dragX = x, dragY = y;
  centre -= static_cast<int64_t>(static_cast<float>(dx) / zoom);
  for (int a = 0; a < 3; ++a)
    if (dragArea[a]) offset[a] -= dy;
  SetVisibleFromCentre();
  ClipBounds();
}

bool CGraphModel::RubberBandZoom(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A band of 10 px or less in either direction is refused and changes nothing.
  if (x2 - x1 <= 10 || y2 - y1 <= 10) return false;
  // Only the areas the band was drawn over zoom, each within its own share of the plot: the others keep
  // their scale and place, so they stay in view.
  const int bottom = plotTop + plotHeight, mid = (y1 + y2) / 2;
  for (int a = 0; a < 3; ++a) {
    if (!areaOn[a] || y2 < clipTop[a] || y1 > clipBottom[a]) continue;
    int base = 0, h = 0;
    AreaSpan(a, base, h);
    // The band's height is stretched to the area's height, and the band's middle is moved to the
    // area's centre. bottom − offset − mid is the middle's height above zero. Example: a 50 px
    // band over a 200 px area gives factor 4.
    const float factor = static_cast<float>(h) / static_cast<float>(y2 - y1);
    scale[a] *= factor;
    offset[a] = base + h / 2 - ClampPixel(static_cast<float>(bottom - offset[a] - mid) * factor);
  }
  // Both times are read at the old zoom, before it changes below.
  const int64_t t1 = TimeAtX(x1), t2 = TimeAtX(x2);
  zoom = std::clamp(static_cast<float>(plotWidth) / static_cast<float>(std::max<int64_t>(1, t2 - t1)),
                    kMinZoom, kMaxZoom);
  centre = t1 + (t2 - t1) / 2;
  SetVisibleFromCentre();
  ClipBounds();
  return true;
}

// Keeps the centre and clamps to the zoom limits.
void CGraphModel::SetZoom(float z) {
  zoom = std::clamp(z, kMinZoom, kMaxZoom);
  SetVisibleFromCentre();
}

// Only records the pointer. The scene reads it.
void CGraphModel::PointerAt(int x, int y) {
  pointerX = x, pointerY = y;
  pointerInside = InsidePlot(x, y);
}

// Records the right-click time and whether it was inside the plot. While rubberBand is set,
// BuildCursor draws the band instead of the crosshair.
void CGraphModel::BeginRubberBand(int x, int y) {
  rightClickValid = InsidePlot(x, y);
  rightClickTime = TimeAtX(x);
  rubberBand = true;
  bandX0 = x, bandY0 = y;
  pointerX = x, pointerY = y;
}

bool CGraphModel::ZoomAt(int x, bool in) {
  // Read at the old zoom, before zooming.
  const int64_t t = TimeAtX(x);
  if (!(in ? ZoomIn() : ZoomOut())) return false;
  // The time under the pointer stays under it.
  if (x >= plotLeft && x <= plotLeft + plotWidth) {
    // Sets visibleStart to t minus the pointer's offset at the new zoom, then adds half the plot
    // width. Outside the plot's columns the centre is kept.
    centre = t - static_cast<int64_t>(static_cast<float>(x - plotLeft) / zoom) +
             static_cast<int64_t>(static_cast<float>(plotWidth) / zoom / 2.0f);
    SetVisibleFromCentre();
  }
  return true;
}

// ---- buttons --------------------------------------------------------------------------------------------

int CGraphModel::ButtonHeight() const {
  // 32 px, scaled down on plots under 300 px. Example: a 150 px plot gives 16 px.
  return ClampPixel(32.0f * std::min(1.0f, static_cast<float>(plotHeight) / 300.0f));
}

// Indexed by series id, from each table row's shownAtStart.
std::array<bool, kSeriesCount> CGraphModel::InitialSeriesSwitches() {
  std::array<bool, kSeriesCount> on{};
  for (const GraphSeriesInfo& r : kGraphSeries) on[static_cast<size_t>(r.id)] = r.shownAtStart;
  return on;
}

bool CGraphModel::SeriesShown(GraphSeries series) const {
  const GraphSeriesInfo& r = kGraphSeries[static_cast<size_t>(series)];
  // A switchedBy of kSeriesCount means the series has no switch. The series still needs its area
  // shown.
  return areaOn[r.area] && (r.switchedBy == kSeriesCount || SeriesSwitchOn(r.switchedBy));
}

std::array<GraphButton, kGraphButtonCount> CGraphModel::Buttons() const {
  const int d = ButtonHeight();
  const int s16 = ClampPixel(16.0f * std::min(1.0f, static_cast<float>(plotHeight) / 300.0f));
  const int w = windowWidth, h = windowHeight;
  // Rows derived from the button height d: e is the top of the voltage zoom column, below its
  // switches. g, l and f count up from the window bottom for the right column.
  const int e = 3 * d + s16 + 60, g = h - d - 74, l = h - 4 * d - 86, f = h - s16 - 7 * d - 94;
  const int m = plotLeft + plotWidth / 2, r = w - 64;
  const bool volt = areaOn[0], curr = areaOn[1] || areaOn[2];
  auto b = [&](int id, const char* cap, int x, int y, int bw, int bh, bool vis, bool on, const char* label) {
    // The last field, -1, marks a button that is not a series switch.
    return GraphButton{id, cap, x, y, bw, bh, vis, on, label, -1};
  };
  // A series switch: the k-th of its area's, in the voltage column at the left (from the top) or in the
  // current column at the right (up from f).
  std::array<int, 3> switchesSeen{};
  // The k-th switch of an area: voltage switches go down from y 52, one row (d + 4) each. Other
  // areas' switches put k = 2 at f and k = 0 two rows above it.
  auto seriesButton = [&](const GraphSeriesInfo& row) {
    const int k = switchesSeen[row.area]++;
    const bool left = row.area == kAreaVoltage;
    const int y = left ? 52 + k * (d + 4) : f - (2 - k) * (d + 4);
    return GraphButton{row.button, "-", left ? 0 : r, y, 64, d, true, SeriesShown(row.id), row.name, row.id};
  };
  std::array<GraphButton, 6> switches{};
  // Switches take slots in table order. The first three follow the voltage button and the last
  // three follow the voltage Fit button. Slots left empty stay value-initialised.
  size_t n = 0;
  for (const GraphSeriesInfo& s : kGraphSeries)
    if (s.button != 0) switches[n++] = seriesButton(s);
  return {
      b(kBtnVoltArea, "-", 0, 0, 128, 36, true, areaOn[0], "Voltage"),
      switches[0],
      switches[1],
      switches[2],
      b(kBtnVolZoomIn, "+", 0, e, 64, d, volt, true, "+"),
      b(kBtnVolZoomOut, "-", 0, e + d + 4, 64, d, volt, true, "\u2212"),
      b(kBtnVolUp, "^", 0, e + 2 * d + 8, 64, d, volt, true, "\u25B2"),
      b(kBtnVolDown, "v", 0, e + 3 * d + 12, 64, d, volt, true, "\u25BC"),
      b(kBtnVolFit, "A", 0, e + 4 * d + 16, 64, d, volt, true, "Fit"),
      switches[3],
      switches[4],
      switches[5],
      b(kBtnCurrZoomIn, "+", r, l - 2 * d - 8, 64, d, curr, true, "+"),
      b(kBtnCurrZoomOut, "-", r, l - d - 4, 64, d, curr, true, "\u2212"),
      b(kBtnCurrUp, "^", r, l, 64, d, curr, true, "\u25B2"),
      b(kBtnCurrDown, "v", r, g - 2 * d - 8, 64, d, curr, true, "\u25BC"),
      b(kBtnCurrFit, "A", r, g - d - 4, 64, d, curr, true, "Fit"),
      b(kBtnFlip, "R", r, g, 64, d, curr, flipped, "Flip"),
      b(kBtnCurrArea, "-", w - 128, h - 74, 128, 36, true, areaOn[1], "Current"),
      b(kBtnWattArea, "-", w - 128, h - 36, 128, 36, true, areaOn[2], "Wattage"),
      b(kBtnScrollBack, "<", m - 68, h - 64, 64, 64, true, true, "\u25C0"),
      b(kBtnScrollForward, ">", m, h - 64, 64, 64, true, true, "\u25B6"),
      b(kBtnZoomOut, "-", m + 68, h - 64, 64, 64, true, true, "\u2212"),
      b(kBtnZoomIn, "+", m + 136, h - 64, 64, 64, true, true, "+"),
      b(kBtnTimeFit, "A", m + 204, h - 64, 64, 64, true, true, "Fit"),
  };
}

// Every shown area is refitted because AreaSpan divides the height by the number of shown areas.
void CGraphModel::ToggleArea(int area) {
  areaOn[area] = !areaOn[area];
  FitOnAreas();
  ClipBounds();
}

void CGraphModel::PressButton(int id) {
  // Series switches are matched first and return straight away. Every other id falls through to
  // the switch below.
  for (const GraphSeriesInfo& row : kGraphSeries) {
    if (row.button != id) continue;
    if (areaOn[row.area]) {
      SetSeriesSwitch(row.id, !SeriesSwitchOn(row.id));
    } else {
      // A switch of an area that is off shows the area with that series alone.
      areaOn[row.area] = true;
      for (const GraphSeriesInfo& other : kGraphSeries)
        if (other.area == row.area && other.button != 0) SetSeriesSwitch(other.id, other.id == row.id);
      FitOnAreas();
    }
    ClipBounds();
    return;
  }
  // The right column's buttons act on the current and wattage areas that are shown.
  auto currentAreas = [&](auto fn) {
    for (int a : {kAreaCurrent, kAreaWattage})
      if (areaOn[a]) fn(a);
  };
  switch (id) {
    case kBtnVoltArea:
      ToggleArea(kAreaVoltage);
      break;
    case kBtnCurrArea:
      ToggleArea(kAreaCurrent);
      break;
    case kBtnWattArea:
      ToggleArea(kAreaWattage);
      break;
    case kBtnVolZoomIn:
      ZoomArea(kAreaVoltage, true);
      break;
    case kBtnVolZoomOut:
      ZoomArea(kAreaVoltage, false);
      break;
    case kBtnVolUp:
      MoveArea(kAreaVoltage, true);
      break;
    case kBtnVolDown:
      MoveArea(kAreaVoltage, false);
      break;
    case kBtnVolFit:
      FitArea(kAreaVoltage);
      break;
    case kBtnCurrZoomIn:
      currentAreas([&](int a) { ZoomArea(a, true); });
      break;
    case kBtnCurrZoomOut:
      currentAreas([&](int a) { ZoomArea(a, false); });
      break;
    case kBtnCurrUp:
      currentAreas([&](int a) { MoveArea(a, true); });
      break;
    case kBtnCurrDown:
      currentAreas([&](int a) { MoveArea(a, false); });
      break;
    case kBtnCurrFit:
      currentAreas([&](int a) { FitArea(a); });
      break;
    case kBtnFlip:
      // The zero line moves with the flip; refitting keeps the curves inside their areas.
      flipped = !flipped;
      currentAreas([&](int a) { FitArea(a); });
      break;
    case kBtnScrollBack:
      ScrollBack();
      break;
    case kBtnScrollForward:
      ScrollForward();
      break;
    case kBtnZoomOut:
      ZoomOut();
      break;
    case kBtnZoomIn:
      ZoomIn();
      break;
    case kBtnTimeFit:
      FitTime();
      break;
    default:
      break;
  }
  // Bands are refreshed after any button, since zooming, moving, fitting and flipping all change
  // them.
  ClipBounds();
}

// ---- markers, cursor, measurements ----------------------------------------------------------------------

int CGraphModel::MarkerX(int64_t t, bool& offScreen) const {
  // The x position relative to plotLeft, kept within the plot. offScreen tells callers to draw the
  // marker pinned at the edge.
  const int x = ClampPixel(static_cast<float>(t - visibleStart) * zoom);
  offScreen = x < 0 || x > plotWidth;
  return std::clamp(x, 0, plotWidth);
}

// A marker is hit within 10 px of its line. An off-screen marker is hit in the 10 px strip at the
// edge it is pinned to. X is tested first and wins when both are in reach. Returns whether the
// highlight changed.
bool CGraphModel::UpdateHighlight(int x) {
  auto hit = [&](int64_t t) {
    bool off = false;
    const int mx = MarkerX(t, off);
    if (off && mx == 0) return x >= plotLeft && x <= plotLeft + 10;
    if (off) return x >= plotLeft + plotWidth - 10 && x <= plotLeft + plotWidth;
    return std::abs(x - (plotLeft + mx)) <= 10;
  };
  bool hx = hit(markerX), ho = false;
  if (!hx) ho = hit(markerO);
  const bool changed = hx != highlightX || ho != highlightO;
  highlightX = hx, highlightO = ho;
  return changed;
}

bool CGraphModel::DragMarker(int x) {
  if (!highlightO && !highlightX) return false;
  // The same mapping as TimeAtX. The highlighted marker (X when both are highlighted) moves to the
  // pointer's time.
  const int64_t t = visibleStart + static_cast<int64_t>(static_cast<float>(x - plotLeft) / zoom);
  (highlightX ? markerX : markerO) = t;
  markersChanged = true;
  return true;
}

void CGraphModel::SetMarker(bool x, int64_t t) {
  (x ? markerX : markerO) = t;
  markersChanged = true;
}

bool CGraphModel::InsidePlot(int x, int y) const {
  // Edges count as inside.
  return x >= plotLeft && x <= plotLeft + plotWidth && y >= plotTop && y <= plotTop + plotHeight;
}

// Returns the time at t[0] and the voltage, current and wattage readings at t[1..3]. A reading is
// filled only when py is inside that area's band, and all four are empty outside the plot.
std::array<std::string, 4> CGraphModel::CursorTexts(int px, int py) const {
  std::array<std::string, 4> t;
  if (!InsidePlot(px, py)) return t;
  t[0] = FormatTimeSpan(TimeAtX(px));
  auto value = [&](int a) {
    const int d = (a != kAreaVoltage && flipped) ? py - zeroY[a] : zeroY[a] - py;
    // Pixels above zero divided by scale give milli-units, and /1000 gives V, A or W. Example:
    // zeroY 500, py 400 and 0.05 px/mV give 2000 mV, shown as "V=2.00[V]".
    return static_cast<double>(static_cast<float>(d) / scale[a] / 1000.0f);
  };
  auto within = [&](int a) { return areaOn[a] && py >= clipTop[a] && py <= clipBottom[a]; };
  if (within(0)) t[1] = Format("V=%2.2f[V]", value(0));
  if (within(1)) t[2] = Format("I=%1.3f[A]", value(1));
  if (within(2)) t[3] = Format("P=%.3f[W]", value(2));
  return t;
}

std::vector<std::pair<std::string, uint32_t>> CGraphModel::MeasurementLines() const {
  std::vector<std::pair<std::string, uint32_t>> lines;
  // Signed: negative when X comes before O.
  std::string ox = "O to X : " + FormatTimeSpan(markerX - markerO);
  float fwd = 0, rev = 0;
  const int64_t t1 = std::min(markerO, markerX), t2 = std::max(markerO, markerX);
  // Energy is shown only with the wattage area on and when the store can report it for the
  // interval.
  if (areaOn[kAreaWattage] && store != nullptr && store->Energy(t1, t2, fwd, rev)) {
    double e = static_cast<double>(fwd) - static_cast<double>(rev);
    double mwh = e / 3600.0;
    // The average is over the interval between the markers whichever of them comes first.
    double avg = t2 > t1 ? e / static_cast<double>(t2 - t1) * 1000.0 : 0.0;
    // The sign is skipped for zero, so the text never reads "-0.00".
    if (reverseCurrent && e != 0.0) mwh = -mwh, avg = -avg;
    // From 1000000 mWh up, the energy is shown in Wh.
    if (std::fabs(mwh) < 1000000.0)
      ox += Format(" (%.2f[mWh] Ave=%.2f[W])", mwh, avg);
    else
      ox += Format(" (%.2f[Wh] Ave=%.2f[W])", mwh / 1000.0, avg);
  }
  lines.emplace_back(std::move(ox), look.colorMarkerX);
  if (store != nullptr && store->MarkerA() != nullptr)
    lines.emplace_back("O to A : " + FormatTimeSpan(store->DisplayTime(store->MarkerA()->time) - markerO),
                       Rgb(255, 128, 0));
  if (store != nullptr && store->MarkerB() != nullptr)
    lines.emplace_back("O to B : " + FormatTimeSpan(store->DisplayTime(store->MarkerB()->time) - markerO),
                       Rgb(255, 0, 128));
  return lines;
}

// Centres the view on the double-clicked time and returns the index of the message nearest to it.
// Outside the plot it returns nullopt and leaves the view unchanged.
std::optional<int64_t> CGraphModel::DoubleClickAt(int x, int y) {
  if (!InsidePlot(x, y)) return std::nullopt;
  const int64_t t = TimeAtX(x);
  CentreOn(t);
  return NearestMessage(t);
}

// -1 when there are no packets or t is outside the data range. 0 when no packet starts at or
// before t.
int64_t CGraphModel::NearestMessage(int64_t t) const {
  if (store == nullptr || store->Packets().empty() || t < dataFirst || t > dataLast) return -1;
  int64_t i = -1;
  const CCCPacket* p = store->PacketAtTime(t, &i);
  if (p == nullptr) return 0;
  const CCCPacket* next = store->PacketAt(i + 1);
  // The next packet wins only when its start is strictly closer, so ties go to the earlier one.
  if (next != nullptr && store->DisplayTime(next->time) - t < t - store->DisplayTime(p->time)) return i + 1;
  return i;
}

// ---- the scene ------------------------------------------------------------------------------------------

int CGraphModel::ValueY(int area, int32_t value) const {
  // Flipped current and wattage values are negated, so positive values are drawn below the zero
  // line.
  if (area != kAreaVoltage && flipped) value = -value;
  return zeroY[area] - ScaleOf(value, scale[area]);
}

// Emits the scene back to front. Clip bounds are refreshed first so every step reads current
// bands. Visible buttons are blocked in the label placer so axis labels never land on them.
void CGraphModel::BuildScene(GraphScene& s, const CCCPacket* selected) {
  s.Clear();
  ClipBounds();
  labelPlacer.Reset();
  for (const GraphButton& b : Buttons())
    if (b.visible) labelPlacer.Block({b.x, b.y, b.w, b.h});
  const int pr = plotLeft + plotWidth, pb = plotTop + plotHeight;
  // The frame: 86 px beyond each side for value labels and 28 px above for time labels.
  s.Fill(plotLeft - 86, plotTop - 28, plotWidth + 172, plotHeight + 28, look.colorGraph);
  s.Fill(plotLeft, plotTop, plotWidth, plotHeight, look.colorGraphBG);
  auto areaBg = [&](int a, bool enabled, uint32_t color) {
    if (areaOn[a] && enabled && clipBottom[a] > clipTop[a])
      s.Fill(plotLeft, clipTop[a], plotWidth, clipBottom[a] - clipTop[a], color);
  };
  // Current is painted before voltage, and wattage last, so where bands overlap the later colour
  // shows.
  areaBg(kAreaCurrent, look.currBGEnabled, look.colorCurrBG);
  areaBg(kAreaVoltage, look.volBGEnabled, look.colorVolBG);
  areaBg(kAreaWattage, look.wattBGEnabled, look.colorWattBG);
  if (pdBandShown && look.pdBGEnabled) {
    s.Clip(plotLeft, plotTop, plotWidth, plotHeight);
    s.Fill(plotLeft, pdTop + pdOffset, plotWidth, ClampPixel(16.0f * pdScale), look.colorPDBG);
    s.NoClip();
  }
  BuildVrdBands(s);
  BuildTimeAxis(s);
  if (areaOn[kAreaVoltage]) BuildValueAxis(s, kAreaVoltage);
  if (areaOn[kAreaCurrent]) BuildValueAxis(s, kAreaCurrent);
  if (areaOn[kAreaWattage]) BuildValueAxis(s, kAreaWattage);
  if (pdBandShown) BuildPdBars(s, selected);
  BuildSeries(s);
  BuildMarkers(s);
  BuildCursor(s);
  BuildMeasurements(s);
  (void)pr, (void)pb;
}

void CGraphModel::BuildVrdBands(GraphScene& s) const {
  // Drawn only with the voltage area shown, the bands enabled, and a CC voltage series switched
  // on.
  if (!areaOn[kAreaVoltage] || !vrdShown || !(SeriesSwitchOn(kSeriesCc1Mv) || SeriesSwitchOn(kSeriesCc2Mv)))
    return;
  struct Band {
    int lo, hi;
    bool on;
    uint32_t color;
    const char* name;
  };
  // Band limits in mV.
  const Band bands[] = {{250, 610, look.vRdUSBBGEnabled, look.colorvRdUSB, "vRd-USB"},
                        {700, 1160, look.vRd15BGEnabled, look.colorvRd15, "vRd-1.5"},
                        {1310, 2040, look.vRd30BGEnabled, look.colorvRd30, "vRd-3.0"}};
  s.Clip(plotLeft, clipTop[0], plotWidth, std::max(0, clipBottom[0] - clipTop[0]));
  for (const Band& b : bands) {
    if (!b.on) continue;
    const int top = ValueY(kAreaVoltage, b.hi), bottom = ValueY(kAreaVoltage, b.lo);
    s.Fill(plotLeft, top, plotWidth, bottom - top, b.color);
    // A band's name is written only when the band is taller than 12 px.
    if (bottom - top > 12)
      s.Text(plotLeft, bottom, GraphOp::kLeft | GraphOp::kBottom, look.colorVBusVol, b.color, b.name);
  }
  s.NoClip();
}

void CGraphModel::BuildTimeAxis(GraphScene& s) {
  s.Fill(plotLeft, plotTop - 28, plotWidth, 28, look.colorGraph);
  TimeAxisStep st = ChooseTimeAxisStep(zoom);
  // Ticks far enough apart carry a label each, with the decimals that tell them apart.
  if (static_cast<float>(st.tick) * zoom > static_cast<float>(kTimeLabelGap)) st = LabelEveryTick(st);
  // The first tick at or after visibleStart: a multiple of the tick at or before it, plus at most
  // one tick. Example: visibleStart 1250 with tick 1000 gives 1000, then 2000.
  int64_t t = FloorDiv(visibleStart, st.tick) * st.tick;
  if (t < visibleStart) t += st.tick;
  std::vector<std::pair<int, int64_t>> labels;
  s.BeginLines(look.colorTimeAxis, 1);
  for (; t <= visibleEnd; t += st.tick) {
    const int x = plotLeft + ClampPixel(static_cast<float>(t - visibleStart) * zoom);
    if (x < plotLeft) continue;
    if (x > plotLeft + plotWidth) break;
    // Labelled ticks always get a grid line. The others get one only with timeAxisEnabled.
    const bool isLabel = t % st.label == 0;
    if (look.timeAxisEnabled || isLabel) s.Segment(x, plotTop, x, plotTop + plotHeight);
    if (isLabel) labels.emplace_back(x, t);
  }
  s.EndBatch();
  // Labels may use the strip above the plot, widened by 86 px on each side and kept within the
  // window.
  const int left = std::max(0, plotLeft - 86), right = std::min(windowWidth - 1, plotLeft + plotWidth + 86);
  const GraphRect bounds{left, plotTop - 28, right - left, 28};
  for (auto& [x, when] : labels)
    PlaceLabel(s, x, plotTop - 1, GraphOp::kHCenter | GraphOp::kBottom, look.colorTimeAxis, look.colorGraph,
               TimeAxisLabel(st, when), bounds);
}

// A label the placer refuses (overlapping one already placed, or outside `bounds`) is dropped.
// Placed labels are flagged as axis labels on their op.
void CGraphModel::PlaceLabel(GraphScene& s, int x, int y, uint8_t align, uint32_t color, int64_t bg,
                             std::string text, const GraphRect& bounds) {
  const GraphRect r = TextRect(x, y, align, TextWidth(text), textHeight, textHeight);
  if (!labelPlacer.Place(r, bounds)) return;
  s.Text(x, y, align, color, bg, std::move(text));
  s.ops.back().axisLabel = true;
}

// With no measure function, each character counts as 5/8 of the text height, rounded up. Example:
// height 16 gives 87 / 8 = 10 px.
int CGraphModel::TextWidth(const std::string& text) const {
  if (textWidth) return textWidth(text);
  // Without the widget's font: a generous average advance per character (UTF-8 continuation bytes skipped).
  const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
  return static_cast<int>(chars) * (textHeight * 5 + 7) / 8;
}

void CGraphModel::SetTextMetrics(int height, std::function<int(const std::string&)> width) {
  textHeight = height;
  textWidth = std::move(width);
}

// The voltage axis runs from 0 upward only. The current and wattage axes run both ways from zero,
// mirrored. Grid lines are drawn clipped to the area's band, and labels are placed unclipped
// within LabelBounds.
void CGraphModel::BuildValueAxis(GraphScene& s, int a) {
  const float sc = scale[a];
  // Steps whose labels all fit, so that none has to be left out between its neighbours.
  const int labelRoom = std::max(fontHeight, textHeight);
  if (a == kAreaVoltage) s.Fill(plotLeft - 86, plotTop, 86, plotHeight, look.colorGraph);
  s.Clip(plotLeft - 86, clipTop[a], plotWidth + 172, std::max(0, clipBottom[a] - clipTop[a]));
  std::vector<std::pair<int, std::string>> labels;
  if (a == kAreaVoltage) {
    const ValueAxisStep st = VoltageAxisStep(plotHeight, sc, labelRoom);
    // Grid lines closer than 3 pixels would only paint the area solid (a small pane): then only the labelled
    // ones.
    const bool allLines = look.volAxisEnabled && ScaleOf(st.minor, sc) >= 3;
    std::vector<int> major, minor;
    for (int v = 0; v <= 80000; v += st.minor) {
      // The line would be above the plot top, and every later value is higher still.
      if (ScaleOf(v, sc) + offset[a] > plotHeight) break;
      const int y = zeroY[a] - ScaleOf(v, sc);
      // Zero is always labelled. Other values are labelled at multiples of labelStep, and with a
      // labelStep of 0 only zero is.
      const bool lab = v == 0 || (st.labelStep > 0 && v % st.labelStep == 0);
      if (v == 0)
        major.push_back(y);
      else if (allLines || lab)
        minor.push_back(y);
      if (lab) labels.emplace_back(y, Format("%1.1fV", v / 1000.0));
    }
    // The zero line is drawn 2 px wide and the others 1 px.
    s.BeginLines(look.colorVolAxis, 2);
    for (int y : major) s.Segment(plotLeft, y, plotLeft + plotWidth, y);
    s.EndBatch();
    s.BeginLines(look.colorVolAxis, 1);
    for (int y : minor) s.Segment(plotLeft, y, plotLeft + plotWidth, y);
    s.EndBatch();
    s.NoClip();
    for (auto& [y, t] : labels)
      PlaceLabel(s, plotLeft - 1, y, GraphOp::kRight | GraphOp::kVCenter, look.colorVolAxis, look.colorGraph,
                 std::move(t), LabelBounds(a));
    return;
  }
  const bool curr = a == kAreaCurrent;
  const ValueAxisStep st =
      curr ? CurrentAxisStep(plotHeight, sc, labelRoom) : WattageAxisStep(plotHeight, sc, labelRoom);
  // Upper limits of the mirrored axis: 6000 mA and 240000 mW.
  const int limit = curr ? 6000 : 240000;
  const uint32_t lineColor = curr ? look.colorCurrAxis : look.colorWattAxis;
  const bool allLines = (curr ? look.currAxisEnabled : look.wattAxisEnabled) && ScaleOf(st.minor, sc) >= 3;
  std::vector<int> minor;
  const int zeroLine = zeroY[a];
  // The zero line's label first: it wins a place over its neighbours.
  labels.emplace_back(zeroLine,
                      st.milli ? Format(curr ? "%dmA" : "%dmW", 0) : Format(curr ? "%1.1fA" : "%.1fW", 0.0));
  for (int k = st.minor; k <= limit; k += st.minor) {
    int d = ScaleOf(k, sc);
    // When flipped, positive values lie below the zero line, so the "-" labels go above it.
    if (flipped) d = -d;
    const bool lab = st.labelStep > 0 && k % st.labelStep == 0;
    if (std::abs(d) > 4 * plotHeight + 100) break;  // far outside every area
    if (allLines || lab) minor.push_back(zeroY[a] - d), minor.push_back(zeroY[a] + d);
    if (lab) {
      const std::string v =
          st.milli ? Format(curr ? "%dmA" : "%dmW", k) : Format(curr ? "%1.1fA" : "%.1fW", k / 1000.0);
      labels.emplace_back(zeroY[a] - d, v);
      labels.emplace_back(zeroY[a] + d, "-" + v);
    }
  }
  s.BeginLines(lineColor, 2);
  s.Segment(plotLeft, zeroLine, plotLeft + plotWidth, zeroLine);
  s.EndBatch();
  s.BeginLines(lineColor, 1);
  for (int y : minor) s.Segment(plotLeft, y, plotLeft + plotWidth, y);
  s.EndBatch();
  s.NoClip();
  for (auto& [y, t] : labels) {
    if (curr)
      PlaceLabel(s, plotLeft + plotWidth + 1, y, GraphOp::kLeft | GraphOp::kVCenter, look.colorCurrAxis,
                 look.colorGraph, std::move(t), LabelBounds(a));
    else
      PlaceLabel(s, plotLeft - 1, y, GraphOp::kRight | GraphOp::kVCenter, look.colorVBusWatt, look.colorGraph,
                 std::move(t), LabelBounds(a));
  }
}

// Current labels go right of the plot, up to the window edge. Voltage and wattage labels go in the
// left column. Vertically, each is held within its area's band.
GraphRect CGraphModel::LabelBounds(int a) const {
  // Beside the plot, within the area's band: a label that would reach past it is left out rather than cut.
  const int top = clipTop[a], height = std::max(0, clipBottom[a] - clipTop[a]);
  if (a == kAreaCurrent) {
    const int x = plotLeft + plotWidth + 1;
    return {x, top, std::max(0, windowWidth - 1 - x), height};
  }
  return {0, top, plotLeft, height};
}

// Caches which packet paints each pixel column of the message band. It reruns only when the store,
// its packet revision or time origin, the visible range, the zoom or the plot's columns change.
// Requires a non-null store. Attach clears the cache.
void CGraphModel::WalkPdBars() {
  PdBarWalk& w = pdWalk;
  if (w.valid && w.store == store && w.revision == store->PacketsRevision() &&
      w.timeOrigin == store->TimeOrigin() && w.visibleStart == visibleStart && w.visibleEnd == visibleEnd &&
      w.zoom == zoom && w.plotLeft == plotLeft && w.plotWidth == plotWidth)
    return;
  w.valid = true;
  w.store = store;
  w.revision = store->PacketsRevision();
  w.timeOrigin = store->TimeOrigin();
  w.visibleStart = visibleStart;
  w.visibleEnd = visibleEnd;
  w.zoom = zoom;
  w.plotLeft = plotLeft;
  w.plotWidth = plotWidth;
  w.wide.clear();
  // Bars up to 50 pixels wide carry no text: painted in order, each pixel column ends up in the colour of the
  // last bar covering it, so the band is painted as runs of those colours (thousands of bars share a column
  // when zoomed out).
  w.column.assign(static_cast<size_t>(plotWidth), nullptr);
  int64_t i = 0;
  // Messages last a few ms at most; one that starts a second before the visible range cannot reach it.
  if (store->PacketAtTime(visibleStart - kS, &i) == nullptr) i = 0;
  w.first = i;
  const auto& packets = store->Packets();
  const int64_t n = store->PacketCount();
  for (; i < n; ++i) {
    const CCCPacket& p = *packets[static_cast<size_t>(i)];
    const int64_t t = store->DisplayTime(p.time);
    if (t > visibleEnd) break;
    // Packets with at most one edge get no bar.
    if (p.edgeCount <= 1) continue;
    const int32_t dur = PacketDurationUs(p);
    if (t + dur < visibleStart) continue;
    const int x = plotLeft + ClampPixel(static_cast<float>(t - visibleStart) * zoom);
    // Every bar is at least 1 px wide.
    const int bw = std::max(1, ClampPixel(static_cast<float>(dur) * zoom));
    if (bw > 50) {
      w.wide.push_back({x, bw, &p});
    } else {
      // Narrow bars are clipped to the plot's columns, and a later bar overwrites the columns of
      // an earlier one.
      const int from = std::max(x, plotLeft) - plotLeft,
                to = std::min(x + bw, plotLeft + plotWidth) - plotLeft;
      for (int c = from; c < to; ++c) w.column[static_cast<size_t>(c)] = &p;
    }
  }
  // One past the last packet considered: the first packet after visibleEnd, or the count. first
  // and end bound the search in WalkedPosition.
  w.end = i;
}

// The list index of `p` within the walked range, or -1 when p is null or outside that range. It
// binary-searches by raw time, then compares addresses among the packets of equal time.
int64_t CGraphModel::WalkedPosition(const CCCPacket* p) const {
  if (p == nullptr) return -1;
  // The list is in time order; equal times keep their order, so the one sought is among those of its time.
  const auto& packets = store->Packets();
  const auto lo = packets.begin() + static_cast<ptrdiff_t>(pdWalk.first);
  const auto hi = packets.begin() + static_cast<ptrdiff_t>(pdWalk.end);
  auto it = std::lower_bound(lo, hi, p->time, [](const auto& q, uint64_t t) { return q->time < t; });
  for (; it != hi && (*it)->time == p->time; ++it)
    if (it->get() == p) return it - packets.begin();
  return -1;
}

void CGraphModel::BuildPdBars(GraphScene& s, const CCCPacket* selected) {
  if (store == nullptr || store->Packets().empty()) return;
  WalkPdBars();
  const PdBarWalk& w = pdWalk;
  const CCCPacket* a = store->MarkerA();
  const CCCPacket* b = store->MarkerB();
  const int y = pdTop + pdOffset, h = ClampPixel(16.0f * pdScale);
  auto name = [](const CCCPacket& p) { return "#" + std::to_string(p.index) + " " + GetMessageTypeName(p); };
  s.Clip(plotLeft, plotTop, plotWidth, plotHeight);
  // Colours only for the bars that stay visible.
  constexpr uint32_t kNoBar = 0xFFFFFFFFu;
  // kNoBar marks columns that no bar covers.
  std::vector<uint32_t> colors(w.column.size(), kNoBar);
  for (size_t c = 0; c < w.column.size(); ++c)
    if (w.column[c] != nullptr)
      colors[c] =
          c > 0 && w.column[c] == w.column[c - 1] ? colors[c - 1] : PdBarColor(*w.column[c], a, b, selected);
  for (int c = 0; c < plotWidth;) {
    const uint32_t color = colors[static_cast<size_t>(c)];
    int e = c + 1;
    while (e < plotWidth && colors[static_cast<size_t>(e)] == color) ++e;
    if (color != kNoBar) s.Fill(plotLeft + c, y, e - c, h, color);
    c = e;
  }
  for (const PdBarWalk::Wide& bar : w.wide) {
    const uint32_t color = PdBarColor(*bar.p, a, b, selected);
    s.Fill(bar.x, y, bar.w, h, color);
    // Wide bars are painted after the runs, each with "#index type" inside it, aligned to the
    // bar's bottom.
    s.Text(bar.x, y + h, GraphOp::kLeft | GraphOp::kBottom, kBlack, color, name(*bar.p));
  }
  s.NoClip();
  // The markers' and the selection's bars are labelled, in list order, each message once; labels sit in rows
  // from the top so that neighbours do not overlap.
  std::vector<std::pair<int64_t, const CCCPacket*>> specials;
  for (const CCCPacket* p : {a, b, selected}) {
    // Skips any special packet that draws no bar or ends before the visible range. WalkedPosition
    // below also rejects packets beyond the walked range.
    if (p == nullptr || p->edgeCount <= 1 ||
        store->DisplayTime(p->time) + PacketDurationUs(*p) < visibleStart)
      continue;
    const int64_t at = WalkedPosition(p);
    if (at >= 0 &&
        std::none_of(specials.begin(), specials.end(), [p](const auto& e) { return e.second == p; }))
      specials.emplace_back(at, p);
  }
  std::sort(specials.begin(), specials.end());
  int row = 0;
  for (const auto& [at, p] : specials) {
    const int x =
        plotLeft + ClampPixel(static_cast<float>(store->DisplayTime(p->time) - visibleStart) * zoom);
    const uint32_t color = PdBarColor(*p, a, b, selected);
    // A packet that is both a marker and the selection gets the marker's prefix.
    const char* prefix = p == a ? "A " : p == b ? "B " : "";
    const int top = plotTop + 1 + row * fontHeight;
    // Labels cycle through 11 rows, so the twelfth reuses the top row.
    row = (row + 1) % 11;
    s.Clip(plotLeft, plotTop, plotWidth, plotHeight);
    s.BeginLines(color, 1);
    // A lead line runs from the label down to the band's top.
    s.Segment(x, top, x, y);
    s.EndBatch();
    s.Text(x, top, GraphOp::kLeft | GraphOp::kTop, kBlack, color, prefix + name(*p));
    s.NoClip();
  }
}

// Draws each shown series as a min–max envelope over pixel columns. Within a column it draws a
// vertical segment from the column's lowest to highest value. Between columns it joins the
// previous column's last sample to this column's first.
void CGraphModel::BuildSeries(GraphScene& s) {
  if (store == nullptr || store->Samples().empty()) return;
  const auto& samples = store->Samples();
  summary.Sync(samples);
  int64_t i0 = 0, i1 = 0;
  // The first visible sample's index, or 0 when visibleStart is before every sample.
  if (store->SampleAtTime(visibleStart, &i0) == nullptr) i0 = 0;
  // One sample past the visible end, so the line reaches the right edge. An end before every
  // sample gives 0.
  if (store->SampleAtTime(visibleEnd, &i1) == nullptr)
    i1 = 0;
  else
    i1 = std::min<int64_t>(i1 + 1, store->SampleCount() - 1);
  WalkColumns(samples, summary, i0, i1, store->TimeOrigin(), visibleStart, zoom, plotWidth, columns);
  if (columns.empty()) return;

  std::array<const GraphSeriesInfo*, kSeriesCount> order{};
  // Series are drawn in drawRank order, so higher ranks paint over lower ones.
  for (const GraphSeriesInfo& row : kGraphSeries) order[static_cast<size_t>(row.drawRank)] = &row;
  const SampleExtremes& ex = store->Extremes();
  s.Clip(plotLeft, plotTop, plotWidth, plotHeight);
  for (const GraphSeriesInfo* row : order) {
    if (!SeriesShown(row->id)) continue;
    const struct { int series, area, width; } se{row->id, row->area, look.*row->penWidth};
    // reverseCurrent negates the current and power values, never the voltage.
    const bool negate = se.area != kAreaVoltage && reverseCurrent;
    auto val = [&](int32_t v) { return negate ? -v : v; };
    auto yOf = [&](int32_t v) { return ValueY(se.area, val(v)); };
    const uint32_t color = SeriesColor(look, se.series);
    s.BeginLines(color, se.width);
    int prevX = 0, prevY = 0;
    bool havePrev = false;
    for (const GraphColumn& c : columns) {
      const int x = plotLeft + c.x;
      const int yFirst = yOf(SeriesValue(samples[static_cast<size_t>(c.firstIndex)], se.series));
      const int yA = yOf(c.range.lo[se.series]), yB = yOf(c.range.hi[se.series]);
      if (havePrev) s.Segment(prevX, prevY, x, yFirst);
      if (yA != yB) s.Segment(x, std::min(yA, yB), x, std::max(yA, yB));
      prevX = x;
      prevY = yOf(SeriesValue(samples[static_cast<size_t>(c.lastIndex)], se.series));
      havePrev = true;
    }
    s.EndBatch();
    if (measuringPoints) {
      s.BeginPoints(GraphOp::kCircles, color, 1);
      for (const GraphColumn& c : columns) {
        const int x = plotLeft + c.x;
        const int yFirst = yOf(SeriesValue(samples[static_cast<size_t>(c.firstIndex)], se.series));
        const int yLast = yOf(SeriesValue(samples[static_cast<size_t>(c.lastIndex)], se.series));
        const int yA = yOf(c.range.lo[se.series]), yB = yOf(c.range.hi[se.series]);
        s.Point(x, yFirst);
        // Extremes get a point only where they differ from the column's first and last values, so
        // no circle is drawn twice.
        if (yA != yFirst && yA != yLast) s.Point(x, yA);
        if (yB != yFirst && yB != yLast) s.Point(x, yB);
        if (yLast != yFirst) s.Point(x, yLast);
      }
      s.EndBatch();
    }
    if (row->line == GraphSeriesInfo::kVbus) {
      s.BeginPoints(GraphOp::kSquares, color, se.width + 3);
      for (bool high : {true, false}) {
        const int32_t peak = high ? ex.highestVbusPower : ex.lowestVbusPower;
        const int32_t mv = high ? ex.highestVbusPowerMv : ex.lowestVbusPowerMv;
        const int32_t ma = high ? ex.highestVbusPowerMa : ex.lowestVbusPowerMa;
        const int64_t idx = summary.FirstPeakIndex(high);
        // The square is drawn only for a non-zero peak whose sample lies in the drawn index range.
        if (peak == 0 || idx < i0 || idx > i1) continue;
        const CVbusInfo& v = samples[static_cast<size_t>(idx)];
        // The sample at the summary's index must still carry the extremes' voltage and current, or
        // no square is drawn.
        if (v.vbusMv != mv || v.vbusMa != ma) continue;
        const int x =
            plotLeft + ClampPixel(static_cast<float>(store->DisplayTime(v.time) - visibleStart) * zoom);
        s.Point(x, yOf(SeriesValue(v, se.series)));
      }
      s.EndBatch();
    }
  }
  s.NoClip();
}

void CGraphModel::BuildMarkers(GraphScene& s) const {
  const int pb = plotTop + plotHeight;
  for (bool isX : {false, true}) {
    const int64_t t = isX ? markerX : markerO;
    const bool hl = isX ? highlightX : highlightO;
    const uint32_t color = isX ? look.colorMarkerX : look.colorMarkerO;
    const char* label = isX ? " X " : " O ";
    bool off = false;
    const int rx = MarkerX(t, off);
    const int x = plotLeft + rx;
    // An off-screen marker gets its pinned line only while highlighted.
    if (!off || hl) {
      s.BeginLines(color, hl ? 5 : 2);
      s.Segment(x, plotTop, x, pb);
      s.EndBatch();
    }
    // Off-screen markers are labelled at the edge they are pinned to: " << O" at the left edge, or
    // "O >>" at the right.
    if (!off)
      s.Text(x, pb, GraphOp::kLeft | GraphOp::kBottom, kBlack, color, label);
    else if (rx == 0)
      s.Text(plotLeft, pb, GraphOp::kLeft | GraphOp::kBottom, kBlack, color, std::string(" <<") + label);
    else
      s.Text(plotLeft + plotWidth, pb, GraphOp::kRight | GraphOp::kBottom, kBlack, color,
             std::string(label) + " >>");
    // A highlighted marker shows the sample at its time as six lines, each on its series' colour.
    if (!hl || store == nullptr) continue;
    const CVbusInfo* v = store->SampleAtTime(t);
    if (v == nullptr) continue;
    const std::string lines[6] = {Format(" %s %s ", isX ? "X" : "O", FormatTimeSpan(t).c_str()),
                                  " VBUS Voltage=" + VbusVoltageText(*v) + "[V] ",
                                  " VBUS Current=" + VbusCurrentText(*v, reverseCurrent) + "[A] ",
                                  " VBUS Wattage=" + VbusPowerText(*v, reverseCurrent) + "[W] ",
                                  " CC1 Voltage=" + CcVoltageText(*v, 0) + "[V] ",
                                  " CC2 Voltage=" + CcVoltageText(*v, 1) + "[V] "};
    const uint32_t bgs[6] = {
        color, look.colorVBusVol, look.colorVBusCurr, look.colorVBusWatt, look.colorCC1Vol, look.colorCC2Vol};
    // The readout opens right of the marker in the plot's left half and left of it in the right
    // half.
    const bool leftHalf = rx < plotWidth / 2;
    for (int k = 0; k < 6; ++k) {
      const int y = plotTop + 2 + k * (fontHeight + 1);
      if (leftHalf)
        s.Text(x + 3, y, GraphOp::kLeft | GraphOp::kTop, kBlack, bgs[k], lines[k]);
      else
        s.Text(x - 1, y, GraphOp::kRight | GraphOp::kTop, kBlack, bgs[k], lines[k]);
    }
  }
}

void CGraphModel::BuildCursor(GraphScene& s) const {
  const int pr = plotLeft + plotWidth, pb = plotTop + plotHeight;
  // The band's rectangle replaces the crosshair while it is being drawn.
  if (rubberBand) {
    s.BeginLines(look.colorCursor, 1);
    const int x1 = std::min(bandX0, pointerX), x2 = std::max(bandX0, pointerX);
    const int y1 = std::min(bandY0, pointerY), y2 = std::max(bandY0, pointerY);
    s.Segment(x1, y1, x2, y1);
    s.Segment(x2, y1, x2, y2);
    s.Segment(x2, y2, x1, y2);
    s.Segment(x1, y2, x1, y1);
    s.EndBatch();
    return;
  }
  if (!cursorShown || !pointerInside) return;
  const auto texts = CursorTexts(pointerX, pointerY);
  s.BeginLines(look.colorCursor, 1);
  s.Segment(plotLeft, pointerY, pr, pointerY);
  s.Segment(pointerX, plotTop, pointerX, pb);
  s.EndBatch();
  // The time text is left out while a marker is highlighted, since the marker's readout starts
  // with its time.
  if (!highlightO && !highlightX)
    s.Text(pointerX, plotTop + 5, GraphOp::kHCenter | GraphOp::kTop, look.colorTimeAxis, look.colorCursor,
           texts[0]);
  // Voltage above the line at the left, current above it at the right, wattage below it at the
  // left. Readings outside their area's band are empty strings.
  s.Text(plotLeft + 5, pointerY, GraphOp::kLeft | GraphOp::kBottom, look.colorVBusVol, look.colorCursor,
         texts[1]);
  s.Text(pr - 5, pointerY, GraphOp::kRight | GraphOp::kBottom, look.colorVBusCurr, look.colorCursor,
         texts[2]);
  s.Text(plotLeft + 5, pointerY, GraphOp::kLeft | GraphOp::kTop, look.colorVBusWatt, look.colorCursor,
         texts[3]);
}

void CGraphModel::BuildMeasurements(GraphScene& s) const {
  const int top = plotTop + plotHeight + 15;
  // The readout sits on the plot's background, each line in its marker's colour where that reads on it.
  const uint32_t bg = look.colorGraphBG;
  // Covers the strip 15 px below the plot, up to measureWidth, before writing the lines.
  s.Fill(0, top, measureWidth, windowHeight - top, bg);
  int y = top;
  for (auto& [text, color] : MeasurementLines()) {
    // ReadableOn picks the text colour from the line's colour and this background.
    s.Text(0, y, GraphOp::kLeft | GraphOp::kTop, ReadableOn(color, bg), bg, text);
    y += fontHeight;
  }
}

}  // namespace qv
