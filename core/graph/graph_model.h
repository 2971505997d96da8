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
#include <utility>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/graph/graph_scene.h"
#include "core/graph/graph_series.h"
#include "core/graph/sample_summary.h"
#include "core/settings/graph_appearance.h"

namespace qv {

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
struct GraphButton {
  int id = 0;
  const char* caption = "";
  int x = 0, y = 0, w = 64, h = 32;
  bool visible = true;
  bool on = true;          // the on or off image
  const char* label = "";  // the text its face shows (UTF-8)
  int series = -1;         // the series whose colour its face shows (GraphSeries), -1 none
};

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

  // Series switches (a series that follows another's switch answers that one's).
  bool SeriesSwitchOn(GraphSeries series) const { return seriesOn[static_cast<size_t>(series)]; }
  void SetSeriesSwitch(GraphSeries series, bool on) { seriesOn[static_cast<size_t>(series)] = on; }
  // Drawn in this paint: its area is on and so is the switch it follows.
  bool SeriesShown(GraphSeries series) const;

  // Markers.
  int MarkerX(int64_t t, bool& offScreen) const;  // relative to the plot's left edge, clamped
  bool UpdateHighlight(int x);                    // true when the highlight changed
  bool DragMarker(int x);                         // true when a highlighted marker moved
  void SetMarker(bool x, int64_t t);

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

  // State.
  const GraphAppearance& Look() const { return look; }
  int64_t MarkerTime(bool x) const { return x ? markerX : markerO; }
  bool HighlightO() const { return highlightO; }
  bool HighlightX() const { return highlightX; }
  const std::array<bool, 3>& AreaOn() const { return areaOn; }
  void SetAreaOn(int area, bool on) { areaOn[static_cast<size_t>(area)] = on; }
  void SetAreasOn(const std::array<bool, 3>& on) { areaOn = on; }
  // Plot and area geometry in window pixels (Layout and the fitting set it).
  int WindowWidth() const { return windowWidth; }
  int WindowHeight() const { return windowHeight; }
  int PlotLeft() const { return plotLeft; }
  int PlotTop() const { return plotTop; }
  int PlotWidth() const { return plotWidth; }
  int PlotHeight() const { return plotHeight; }
  int BottomMargin() const { return bottomMargin; }
  const std::array<int, 3>& ZeroY() const { return zeroY; }
  const std::array<int, 3>& ClipTop() const { return clipTop; }
  const std::array<int, 3>& ClipBottom() const { return clipBottom; }
  int PdTop() const { return pdTop; }
  int MeasureWidth() const { return measureWidth; }
  const std::array<float, 3>& Scale() const { return scale; }
  const std::array<int, 3>& Offset() const { return offset; }
  // The time shown (display times, µs) and its zoom (pixels per µs).
  float Zoom() const { return zoom; }
  void SetZoom(float z);
  int64_t Centre() const { return centre; }
  int64_t DataFirst() const { return dataFirst; }
  int64_t DataLast() const { return dataLast; }
  int64_t VisibleStart() const { return visibleStart; }
  int64_t VisibleEnd() const { return visibleEnd; }
  const std::array<int32_t, 3>& RangeMin() const { return rangeMin; }
  const std::array<int32_t, 3>& RangeMax() const { return rangeMax; }
  bool Flipped() const { return flipped; }
  // Drawing switches from the settings.
  void SetReverseCurrent(bool reverse) { reverseCurrent = reverse; }
  void SetMeasuringPoints(bool on) { measuringPoints = on; }
  bool MeasuringPoints() const { return measuringPoints; }
  bool PdBandShown() const { return pdBandShown; }
  void SetPdBandShown(bool on) { pdBandShown = on; }
  const CSampleSummary& Summary() const { return summary; }
  bool CursorShown() const { return cursorShown; }
  void SetCursorShown(bool on) { cursorShown = on; }
  // The pointer over the widget (window pixels); leaving the widget hides the cursor lines.
  void PointerAt(int x, int y);
  void PointerLeft() { pointerInside = false; }
  // A right press starts a rubber band at (x, y) and remembers the time there for the context menu.
  void BeginRubberBand(int x, int y);
  void EndRubberBand() { rubberBand = false; }
  bool RightClickValid() const { return rightClickValid; }
  int64_t RightClickTime() const { return rightClickTime; }
  // True once after a marker drag or command changed a marker (the owner tells the document).
  bool TakeMarkersChanged() { return std::exchange(markersChanged, false); }

 private:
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

  bool markersChanged = false;

  void ClipBounds();
  void AreaSpan(int area, int& base, int& height) const;
  int ValueY(int area, int32_t value) const;  // y of a series value in an area (flip applied)
  void BuildTimeAxis(GraphScene& s);
  void BuildValueAxis(GraphScene& s, int area);
  GraphRect LabelBounds(int area) const;
  void PlaceLabel(GraphScene& s, int x, int y, uint8_t align, uint32_t color, int64_t bg, std::string text,
                  const GraphRect& bounds);
  void BuildVrdBands(GraphScene& s) const;
  void BuildPdBars(GraphScene& s, const CCCPacket* selected);
  // The walk of the PD band over the messages, kept for the list and the view it was made for: the message
  // painted last in each pixel column, and the bars wide enough for a label. Colours and labels depend on
  // the markers, the selection and the bookmarks and are taken at each paint, so that a pointer move or a
  // new selection does not walk every message again.
  struct PdBarWalk {
    struct Wide {
      int x, w;
      const CCCPacket* p;
    };
    bool valid = false;
    const CCaptureStore* store = nullptr;
    uint64_t revision = 0, timeOrigin = 0;
    int64_t visibleStart = 0, visibleEnd = 0;
    float zoom = 0;
    int plotLeft = 0, plotWidth = 0;
    int64_t first = 0, end = 0;  // the messages walked, as list positions [first, end)
    std::vector<const CCCPacket*> column;
    std::vector<Wide> wide;
  };
  // Walks the messages again when the list or the view changed since the last walk.
  void WalkPdBars();
  // The position of `p` among the walked messages, -1 when it is not one of them.
  int64_t WalkedPosition(const CCCPacket* p) const;
  PdBarWalk pdWalk;
  void BuildSeries(GraphScene& s);
  void BuildMarkers(GraphScene& s) const;
  void BuildCursor(GraphScene& s) const;
  void BuildMeasurements(GraphScene& s) const;
  std::array<bool, kSeriesCount> seriesOn = InitialSeriesSwitches();
  static std::array<bool, kSeriesCount> InitialSeriesSwitches();
  std::vector<GraphColumn> columns;  // scratch of the series walk
  CLabelPlacer labelPlacer;          // the axis labels of one scene
  int textHeight = 16;
  std::function<int(const std::string&)> textWidth;
};

}  // namespace qv
