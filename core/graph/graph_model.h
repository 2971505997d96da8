#pragma once
// CGraphModel: everything the graph view knows and decides, without a window: value ranges, layout and area
// heights, fitting, navigation, the axis step tables, the PD-bar colours and label rows, the on-graph button
// positions and visibility, markers O and X with their highlight and drag, the cursor and measurement
// texts, and the scene of one paint. The graph widget feeds it sizes and pointer events and paints its
// scene.
//
// Threads: UI thread. BuildScene and the store-reading calls expect the store's lock to be held by the
// caller (the widget holds it only while the scene is built).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/graph/graph_scene.h"
#include "core/graph/sample_summary.h"
#include "core/settings/graph_appearance.h"

namespace qv {

enum GraphAreaId : int { kAreaVoltage = 0, kAreaCurrent = 1, kAreaWattage = 2 };

// One row of the time axis's step table: a zoom whose 640 pixels span at least `minSpan` µs gets a tick
// every `tick` µs and a label every `label` µs, written in `unit`s with `decimals` decimals.
struct TimeAxisStep {
  int64_t minSpan = 0;
  int64_t tick = 1, label = 1;  // µs
  int64_t unit = 1;             // µs of one `suffix`
  const char* suffix = "us";
  int decimals = 0;
};
// The step table, widest spans first; ChooseTimeAxisStep takes the first row a zoom reaches.
extern const std::array<TimeAxisStep, 14> kTimeAxisSteps;
TimeAxisStep ChooseTimeAxisStep(float zoom);
// The same step labelling every tick (ticks far enough apart for a label each): the labels get the decimals
// the tick needs, or a smaller unit where the tick is not a decimal part of it ("6h", not "0.25day").
TimeAxisStep LabelEveryTick(const TimeAxisStep& step);
std::string TimeAxisLabel(const TimeAxisStep& step, int64_t t);

// Grid steps of a value axis; labelStep 0 = labels only at 0.
struct ValueAxisStep {
  int minor = 100, major = 500, labelStep = 0;
  bool milli = true;  // "%dmA"/"%dmW" rather than "%1.1fA"/"%.1fW"
};
ValueAxisStep VoltageAxisStep(int plotHeight, float scale, int fontHeight);
ValueAxisStep CurrentAxisStep(int plotHeight, float scale, int fontHeight);
ValueAxisStep WattageAxisStep(int plotHeight, float scale, int fontHeight);

// Colour of a message's bar in the PD band, first rule that applies.
uint32_t PdBarColor(const CCCPacket& p, const CCCPacket* markerA, const CCCPacket* markerB,
                    const CCCPacket* selected);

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
struct GraphButton {
  int id = 0;
  const char* caption = "";
  int x = 0, y = 0, w = 64, h = 32;
  bool visible = true;
  bool on = true;          // the on or off image
  const char* label = "";  // the text its face shows (UTF-8)
  int series = -1;         // the series whose colour its face shows (GraphSeries), -1 none
};

// The colour a series is drawn in; kNoSeriesColor for -1 (no series).
inline constexpr uint32_t kNoSeriesColor = 0xFFFFFF;
uint32_t SeriesColor(const GraphAppearance& look, int series);
constexpr int kGraphButtonCount = 25;

// The keys the graph answers to.
enum class GraphKey { kPageUp, kPageDown, kHome, kLeft, kRight, kUp, kDown };

// Graph context menu commands.
enum GraphMenuId : int {
  kMenuSetMarkerO = 32828,
  kMenuSetMarkerX = 32829,
  kMenuOriginAbsolute = 32784,
  kMenuOriginHere = 32834,
  kMenuVoltArea = 32883,
  kMenuCurrArea = 32884,
  kMenuWattArea = 32885,
  kMenuFitAll = 32887,
  kMenuCursor = 32879
};

class CGraphModel {
 public:
  static constexpr float kMinZoom = 1024.0f / 360000000000.0f;
  static constexpr float kMaxZoom = 1.0f;

  explicit CGraphModel(const GraphAppearance& appearance = {});

  // Document side.
  void Attach(CCaptureStore* store, bool reverseCurrent);  // store lock held by the caller
  void RefreshRanges();                                    // store lock held
  void AutoScrollStep();                                   // store lock held
  void CentreOn(int64_t t);
  void ShiftTimes(int64_t shift);

  // Layout for a window of the given size (the widget's width and height) and font height; true when the
  // plot rectangle changed (the buttons move).
  bool Layout(int widgetWidth, int widgetHeight, int fontHeight);
  // The other way round: the widget height that gives a plot `plotHeight` high (window layouts plan with it).
  static int WidgetHeightForPlot(int plotHeight, int fontHeight);
  // Plot heights a window layout aims at: the smallest one whose buttons can be read and hit, and the
  // first one with full-size buttons and their full images.
  static constexpr int kUsablePlotHeight = 150;
  static constexpr int kFullButtonPlotHeight = 301;
  // Each area shown gets at least this much of the plot by default; areas switched off leave theirs to the
  // others.
  static constexpr int kMinAreaHeight = 80;
  int UsablePlotHeight() const;
  // Room above the plot for the time axis's labels.
  static constexpr int kPlotTop = 32;
  int AreaCount() const { return areaOn[0] + areaOn[1] + areaOn[2]; }
  int AreaHeight() const { return AreaCount() == 0 ? 0 : plotHeight / AreaCount(); }

  // Fitting.
  void FitTime();
  void FitArea(int area);
  void FitAll();
  void FitOnAreas();  // every area that is on; time unchanged

  // Navigation.
  bool ZoomIn();
  bool ZoomOut();
  bool ScrollBack();
  bool ScrollForward();
  void MoveArea(int area, bool up);
  void ZoomArea(int area, bool in);
  void SetVisibleFromCentre();
  int64_t TimeAtX(int x) const;         // x in window pixels
  bool InsidePlot(int x, int y) const;  // the plot rectangle, edges included
  // Page Up and Down zoom the time, Home fits everything, Left and Right scroll, Up and Down move every
  // area. Store lock held.
  void PressKey(GraphKey key);
  // Drag panning and rubber band, in window pixels.
  void BeginDrag(int x, int y);
  void DragTo(int x, int y);
  bool RubberBandZoom(int x1, int y1, int x2, int y2);
  // Zooms the time in or out keeping the time at x (window pixels) in place when x is over the plot.
  bool ZoomAt(int x, bool in);

  // Buttons.
  std::array<GraphButton, kGraphButtonCount> Buttons() const;
  bool Compact() const { return plotHeight < kFullButtonPlotHeight; }
  int ButtonHeight() const;
  void PressButton(int id);
  void ToggleArea(int area);  // then refits every area that is on

  // Markers.
  int MarkerX(int64_t t, bool& offScreen) const;  // relative to the plot's left edge, clamped
  bool UpdateHighlight(int x);                    // true when the highlight changed
  bool DragMarker(int x);                         // true when a highlighted marker moved
  void SetMarker(bool x, int64_t t);
  bool markersChanged = false;  // set by marker drags and commands; the owner forwards it to the document

  // Cursor and measurement texts.
  std::array<std::string, 4> CursorTexts(int px, int py) const;
  std::vector<std::pair<std::string, uint32_t>> MeasurementLines() const;  // store lock held

  // Double click: index of the message nearest to t, -1 when t is outside the data range or none.
  int64_t NearestMessage(int64_t t) const;  // store lock held
  // A double click at (x, y) inside the plot centres the time there and gives the nearest message (-1
  // none); outside the plot it does nothing and gives nullopt. Store lock held.
  std::optional<int64_t> DoubleClickAt(int x, int y);

  // The size of a text for label layout: the widget gives its font's; without it, an estimate from the
  // height.
  void SetTextMetrics(int height, std::function<int(const std::string&)> width);
  int TextWidth(const std::string& text) const;
  int TextHeight() const { return textHeight; }
  // Ticks of the time axis at least this far apart (pixels) are labelled each.
  static constexpr int kTimeLabelGap = 50;

  // One paint. `selected` is the message selected in the list (may be null). Store lock held.
  void BuildScene(GraphScene& scene, const CCCPacket* selected);

  // State, read by the widget and the tests.
  GraphAppearance look;
  CCaptureStore* store = nullptr;
  CSampleSummary summary;
  int64_t markerO = 0, markerX = 0;
  bool highlightO = false, highlightX = false;
  std::array<bool, 3> areaOn{true, true, true};
  int windowWidth = 0, windowHeight = 0;
  int plotLeft = 150, plotTop = kPlotTop, plotWidth = 1, plotHeight = 1;
  int bottomMargin = 74;
  std::array<int, 3> zeroY{}, clipTop{}, clipBottom{};
  int pdTop = 0;
  int measureWidth = 0;
  std::array<float, 3> scale{0.01f, 0.1f, 0.01f};
  float pdScale = 1.0f;
  std::array<int, 3> offset{10, 10, 10};
  int pdOffset = 0;
  float zoom = 1.0f;
  int64_t centre = 0, dataFirst = 0, dataLast = 100000000, visibleStart = 0, visibleEnd = 0;
  std::array<int32_t, 3> rangeMin{0, -100, -100}, rangeMax{5000, 100, 100};
  // The ranges each area was last fitted to: a live capture refits an area once its data leaves them,
  // however often the ranges themselves are refreshed in between.
  std::array<int32_t, 3> fittedMin = rangeMin, fittedMax = rangeMax;
  // Series switches: VBUS, CC1, CC2 voltage; VBUS, CC1, CC2 current.
  std::array<bool, 3> voltSeries{true, true, true};
  std::array<bool, 3> currSeries{true, false, false};
  bool pdBandShown = true, vrdShown = true;
  bool flipped = false, reverseCurrent = false;
  bool measuringPoints = false;
  int fontHeight = 16;
  // Pointer state.
  bool cursorShown = false;
  bool pointerInside = false;
  int pointerX = 0, pointerY = 0;
  bool rubberBand = false;
  int bandX0 = 0, bandY0 = 0;
  std::array<bool, 3> dragArea{false, false, false};
  int dragX = 0, dragY = 0;
  int64_t rightClickTime = 0;
  bool rightClickValid = false;

 private:
  void ClipBounds();
  void AreaSpan(int area, int& base, int& height) const;
  int ValueY(int area, int32_t value) const;  // y of a series value in an area (flip applied)
  void BuildTimeAxis(GraphScene& s);
  void BuildValueAxis(GraphScene& s, int area);
  GraphRect LabelBounds(int area) const;
  void PlaceLabel(GraphScene& s, int x, int y, uint8_t align, uint32_t color, int64_t bg, std::string text,
                  const GraphRect& bounds);
  void BuildVrdBands(GraphScene& s) const;
  void BuildPdBars(GraphScene& s, const CCCPacket* selected) const;
  void BuildSeries(GraphScene& s);
  void BuildMarkers(GraphScene& s) const;
  void BuildCursor(GraphScene& s) const;
  void BuildMeasurements(GraphScene& s) const;
  std::vector<GraphColumn> columns;  // scratch of the series walk
  CLabelPlacer labelPlacer;          // the axis labels of one scene
  int textHeight = 16;
  std::function<int(const std::string&)> textWidth;
};

}  // namespace qv
