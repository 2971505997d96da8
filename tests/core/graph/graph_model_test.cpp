// The graph's rules without a window: time-axis steps, layout, fitting, navigation limits, buttons, PD-bar
// colours, markers and the "O to X" energy line, and markers kept across a save and reopen.
#include "core/graph/graph_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "core/capture/pl_doc.h"
#include "core/capture/test_frames.h"
#include "core/pd/pd_format.h"
#include "core/util/strfmt.h"

namespace {

// A store holding `n` samples `stepUs` apart from (mV, mA); the store records their extremes.
void FillStore(CCaptureStore& s, int n, int64_t stepUs, uint16_t mv, int16_t ma) {
  s.Clear();
  for (int i = 0; i < n; ++i) {
    CVbusInfo v;
    v.time = static_cast<uint64_t>(i * stepUs);
    v.vbusMv = mv;
    v.vbusMa = ma;
    s.AppendSample(v, v.time);
  }
}

qv::CGraphModel Sized(CCaptureStore* store, int w = 1100, int h = 600, const qv::GraphAppearance& look = {}) {
  qv::CGraphModel m(look);
  m.Layout(w, h, 16);
  m.Attach(store, false);
  return m;
}

TEST(GraphTimeAxis, StepTableAtEachBoundary) {
  // Every row of the step table on both sides of each of its boundaries: (span of 640 pixels in µs, tick,
  // label, first label text for a tick at 1 label step)
  struct Case {
    double span;
    int64_t tick, label;
    const char* text;
  };
  const int64_t S = 1000000, M = 60 * S, H = 60 * M, D = 24 * H;
  const Case cases[] = {
      {241.5 * H, D, 10 * D, "10day"},
      {240.5 * H, 6 * H, D, "1day"},
      {25.5 * H, 6 * H, D, "1day"},
      {24.5 * H, H, 10 * H, "10h"},
      {11.5 * H, H, 10 * H, "10h"},
      {10.5 * H, 10 * M, H, "1h"},
      {61.5 * M, 10 * M, H, "1h"},
      {60.5 * M, M, 10 * M, "10min"},
      {11.5 * M, M, 10 * M, "10min"},
      {10.5 * M, 10 * S, 100 * S, "100s"},
      {100.5 * S, S, 10 * S, "10s"},
      {11.5 * S, S, 10 * S, "10s"},
      {10.5 * S, 100000, S, "1s"},
      {1001.5e3, 100000, S, "1s"},
      {1000.5e3, 10000, 100000, "100ms"},
      {101.5e3, 10000, 100000, "100ms"},
      {100.5e3, 1000, 10000, "10ms"},
      {11.5e3, 1000, 10000, "10ms"},
      {10.5e3, 100, 1000, "1ms"},
      {1001.5, 100, 1000, "1ms"},
      {1000.5, 10, 100, "100us"},
      {101.5, 10, 100, "100us"},
      {100.5, 1, 10, "10us"},
      {11.5, 1, 10, "10us"},
      {10.5, 1, 1, "1us"},
  };
  for (const Case& c : cases) {
    const qv::TimeAxisStep st = qv::ChooseTimeAxisStep(static_cast<float>(640.0 / c.span));
    EXPECT_EQ(st.tick, c.tick) << c.span;
    EXPECT_EQ(st.label, c.label) << c.span;
    EXPECT_EQ(qv::TimeAxisLabel(st, c.label), c.text) << c.span;
    EXPECT_EQ(qv::TimeAxisLabel(st, -c.label), std::string("-") + c.text) << c.span;
  }
}

// The texts of the time axis's labels in a scene.
std::vector<std::string> TimeLabels(const qv::CGraphModel& m, const qv::GraphScene& s) {
  std::vector<std::string> texts;
  for (const qv::GraphOp& op : s.ops)
    if (op.axisLabel && op.y == m.PlotTop() - 1) texts.push_back(op.text);
  return texts;
}

TEST(GraphTimeAxis, LabelsShowTheDecimalsOfTheirStepAndNeverRepeat) {
  // Ticks labelled each carry the decimals (or the unit) that name them.
  const int64_t S = 1000000, H = 3600 * S;
  const std::tuple<double, int64_t, const char*> named[] = {
      {1.5 * S, S / 10, "0.1s"}, {1.5 * S, 2 * S / 10, "0.2s"}, {1.5 * S, 12 * S / 10, "1.2s"},
      {5e3, 1500, "1.5ms"},      {30.0 * H, 30 * H, "30h"},     {2.0 * H, H + 20 * 60 * S, "80min"},
  };
  for (const auto& [span, t, text] : named)
    EXPECT_EQ(
        qv::TimeAxisLabel(qv::LabelEveryTick(qv::ChooseTimeAxisStep(static_cast<float>(640.0 / span))), t),
        text)
        << span;

  // Every row's ticks, each labelled, read apart, also far from zero.
  for (const qv::TimeAxisStep& row : qv::kTimeAxisSteps) {
    const qv::TimeAxisStep each = qv::LabelEveryTick(row);
    std::set<std::string> texts;
    for (int64_t k = 0; k < 40; ++k) texts.insert(qv::TimeAxisLabel(each, (123456 + k) * each.tick));
    EXPECT_EQ(texts.size(), 40u) << row.minSpan;
  }
  // Every row of the step table a zoom reaches, at its narrowest, middle and widest span, over plots of
  // several widths and times far from zero: no two labels alike.
  CCaptureStore store;
  for (size_t r = 0; r < qv::kTimeAxisSteps.size(); ++r) {
    const double lo = static_cast<double>(std::max<int64_t>(qv::kTimeAxisSteps[r].minSpan, 2));
    const double hi = r == 0 ? 4 * lo : static_cast<double>(qv::kTimeAxisSteps[r - 1].minSpan - 1);
    for (const double span : {lo * 1.001 + 0.5, std::sqrt(lo * hi), hi * 0.999}) {
      for (const int width : {700, 1100, 1500, 1900}) {
        qv::CGraphModel m;
        m.Layout(width, 400, 16);
        // The widest and narrowest rows lie beyond the zoom's limits (640 pixels span 640 µs to 62.5 hours).
        const auto zoom = static_cast<float>(640.0 / span);
        if (zoom < qv::CGraphModel::kMinZoom || zoom > qv::CGraphModel::kMaxZoom) continue;
        m.SetZoom(static_cast<float>(640.0 / span));
        ASSERT_EQ(qv::ChooseTimeAxisStep(m.Zoom()).minSpan, qv::kTimeAxisSteps[r].minSpan) << span;
        m.CentreOn(static_cast<int64_t>(span * 3.3));
        qv::GraphScene scene;
        m.BuildScene(scene, nullptr);
        const std::vector<std::string> texts = TimeLabels(m, scene);
        EXPECT_GE(texts.size(), 1u) << span << " " << width;
        const std::set<std::string> distinct(texts.begin(), texts.end());
        EXPECT_EQ(distinct.size(), texts.size()) << span << " " << width << " " << texts.front();
      }
    }
  }
}

// Store of a busy minute: 5 to 28 V, -5 to 5 A.
void FillBusyStore(CCaptureStore& s) {
  s.Clear();
  for (int i = 0; i < 6000; ++i) {
    CVbusInfo v;
    v.time = static_cast<uint64_t>(i) * 10000;
    v.vbusMv = static_cast<uint16_t>(5000 + (i * 37) % 23000);
    v.vbusMa = static_cast<int16_t>((i * 53) % 10000 - 5000);
    v.cc1Mv = 1700;
    s.AppendSample(v, v.time);
  }
}

// Graph panes of the three window sizes a user meets (their default pane heights and the whole window), each
// at several zooms of the areas: every axis label lies whole inside the graph, inside the band of its area,
// clear of the buttons and of every other label, and each shown area keeps its zero label.
TEST(GraphLabels, NeverClippedNorOverlapping) {
  CCaptureStore store;
  FillBusyStore(store);
  const std::pair<int, int> panes[] = {{1200, 377},  {1200, 700}, {1600, 440},
                                       {1600, 1000}, {800, 300},  {800, 500}};
  for (const auto& [w, h] : panes) {
    for (int areaZoom = -3; areaZoom <= 6; areaZoom += 3) {
      qv::CGraphModel m = Sized(&store, w, h);
      for (int a = 0; a < 3; ++a)
        for (int k = 0; k < std::abs(areaZoom); ++k) m.ZoomArea(a, areaZoom > 0);
      qv::GraphScene scene;
      m.BuildScene(scene, nullptr);
      std::vector<qv::GraphRect> placed;
      for (const auto& b : m.Buttons())
        if (b.visible) placed.push_back({b.x, b.y, b.w, b.h});
      const size_t buttons = placed.size();
      const qv::GraphRect window{0, 0, m.WindowWidth() - 1, m.WindowHeight() - 1};
      std::map<uint32_t, int> valueLabels;  // by the colour of the area's labels
      for (const qv::GraphOp& op : scene.ops) {
        if (!op.axisLabel) continue;
        const qv::GraphRect r = qv::TextRect(op.x, op.y, op.align, m.TextWidth(op.text), m.TextHeight(), 0);
        const std::string where = std::to_string(w) + "x" + std::to_string(h) + " " + op.text;
        EXPECT_TRUE(window.Contains(r)) << where;
        for (size_t i = 0; i < placed.size(); ++i)
          EXPECT_FALSE(placed[i].Intersects(r))
              << where << (i < buttons ? " over a button" : " over a label");
        placed.push_back(r);
        if (op.y == m.PlotTop() - 1) continue;
        ++valueLabels[op.color];
        const bool inSomeArea = (m.ClipTop()[0] <= r.y && r.y + r.h <= m.ClipBottom()[0]) ||
                                (m.ClipTop()[1] <= r.y && r.y + r.h <= m.ClipBottom()[1]) ||
                                (m.ClipTop()[2] <= r.y && r.y + r.h <= m.ClipBottom()[2]);
        EXPECT_TRUE(inSomeArea) << where;
      }
      if (areaZoom == 0 && m.AreaHeight() >= qv::CGraphModel::kMinAreaHeight) {
        // Zero and at least one step in each area of its default height, however wide its range.
        for (const uint32_t color : {m.Look().colorVolAxis, m.Look().colorCurrAxis, m.Look().colorVBusWatt})
          EXPECT_GE(valueLabels[color], 2) << w << "x" << h << " " << color;
      }
    }
  }
}

// A rubber band drawn over the voltage area zooms the time and that area: the power and current areas keep
// their place and the message bars stay in the plot (they went black and vanished until Home).
TEST(GraphNavigation, RubberBandOverOneAreaKeepsTheOthers) {
  CCaptureStore store;
  FillBusyStore(store);
  auto message = std::make_unique<CCCPacket>();
  message->time = 5000000;
  message->edgeCount = 100;
  message->durationTicks = 48 * 1000;
  message->tickDivider = 1;
  const CCCPacket* p = message.get();
  store.InsertPacket(std::move(message));
  qv::CGraphModel m = Sized(&store, 1200, 377);
  const auto clipTop = m.ClipTop(), clipBottom = m.ClipBottom();
  const auto scale = m.Scale();
  const int x = m.PlotLeft() + 10;
  ASSERT_TRUE(m.RubberBandZoom(x, m.ClipTop()[0] + 5, x + m.PlotWidth() / 3, m.ClipTop()[0] + 25));
  EXPECT_GT(m.Scale()[0], scale[0]);
  for (int a : {qv::kAreaCurrent, qv::kAreaWattage}) {
    EXPECT_EQ(m.Scale()[a], scale[a]) << a;
    EXPECT_EQ(m.ClipTop()[a], clipTop[a]) << a;
    EXPECT_EQ(m.ClipBottom()[a], clipBottom[a]) << a;
  }
  EXPECT_GE(m.PdTop(), m.PlotTop());
  EXPECT_LE(m.PdTop() + 16, m.PlotTop() + m.PlotHeight());
  qv::GraphScene scene;
  m.BuildScene(scene, nullptr);
  const uint32_t bar = qv::PdBarColor(*p, nullptr, nullptr, nullptr);
  EXPECT_TRUE(std::any_of(scene.ops.begin(), scene.ops.end(), [&](const qv::GraphOp& op) {
    return op.kind == qv::GraphOp::kFill && op.color == bar && op.y == m.PdTop();
  }));
}

// Each shown area gets its share of the plot a window plans for, switched-off areas leave theirs; the O-X
// readout reads like the list's text (WCAG AA), whatever colour the markers were given.
TEST(GraphLayout, AreaHeightsAndReadableReadout) {
  qv::CGraphModel m;
  for (const std::array<bool, 3>& on :
       {std::array<bool, 3>{true, true, true}, {true, false, true}, {false, false, true}}) {
    m.SetAreasOn(on);
    m.Layout(1200, qv::CGraphModel::WidgetHeightForPlot(m.UsablePlotHeight(), 16), 16);
    EXPECT_GE(m.AreaHeight(), qv::CGraphModel::kMinAreaHeight);
  }
  CCaptureStore store;
  FillBusyStore(store);
  for (const uint32_t marker : {m.Look().colorMarkerX, qv::Rgb(40, 40, 40), qv::Rgb(150, 150, 150)}) {
    qv::GraphAppearance look;
    look.colorMarkerX = marker;
    qv::CGraphModel r = Sized(&store, 1200, 377, look);
    qv::GraphScene scene;
    r.BuildScene(scene, nullptr);
    int readout = 0;
    for (const qv::GraphOp& op : scene.ops)
      if (op.kind == qv::GraphOp::kText && op.text.rfind("O to X", 0) == 0) {
        ++readout;
        EXPECT_GE(qv::ContrastRatio(op.color, static_cast<uint32_t>(op.bg)), qv::kReadableContrast) << marker;
      }
    EXPECT_EQ(readout, 1);
  }
  EXPECT_EQ(qv::ReadableOn(qv::Rgb(0, 255, 255), 0), qv::Rgb(0, 255, 255));  // cyan on black stays
  EXPECT_NEAR(qv::ContrastRatio(0, 0xFFFFFF), 21.0, 1e-9);
}

TEST(GraphLayout, MarginsPlotAndPdBand) {
  qv::CGraphModel m;
  m.Layout(1099, 599, 18);
  EXPECT_EQ(m.BottomMargin(), 74);
  EXPECT_EQ(m.PlotWidth(), 800);
  EXPECT_EQ(m.PlotHeight(), 600 - qv::CGraphModel::kPlotTop - 74);
  EXPECT_TRUE(m.Layout(1099, 599, 19));  // a taller font moves the plot's bottom
  EXPECT_EQ(m.BottomMargin(), 95);
  EXPECT_EQ(m.PlotHeight(), 600 - qv::CGraphModel::kPlotTop - 95);
  EXPECT_FALSE(m.Layout(1099, 599, 19));
  EXPECT_EQ(m.MeasureWidth(), 150 + 400 - 136);

  // The height a window layout plans for a plot gives exactly that plot, whatever the font; the first full
  // button size is where the compact images end.
  for (int font : {16, 18, 19, 30})
    for (int plot : {qv::CGraphModel::kUsablePlotHeight, qv::CGraphModel::kFullButtonPlotHeight}) {
      qv::CGraphModel planned;
      planned.Layout(1099, qv::CGraphModel::WidgetHeightForPlot(plot, font), font);
      EXPECT_EQ(planned.PlotHeight(), plot) << font;
      EXPECT_EQ(planned.Compact(), plot < qv::CGraphModel::kFullButtonPlotHeight) << font;
      EXPECT_EQ(planned.ButtonHeight(), plot == 150 ? 16 : 32) << font;
    }

  // With every area off the PD band sits at mid-height; with only wattage on, 34 below its clip bound.
  m.SetAreasOn({false, false, false});
  m.Layout(1099, 599, 19);
  EXPECT_EQ(m.PdTop(), m.PlotTop() + m.PlotHeight() / 2);
  m.SetAreasOn({false, false, true});
  m.FitOnAreas();
  EXPECT_EQ(m.PdTop(), m.ClipBottom()[2] + 34);
}

TEST(GraphFit, EmptyCaptureSpansHundredSecondsAndDrawsNoSeries) {
  CCaptureStore store;
  qv::CGraphModel m = Sized(&store);
  EXPECT_EQ(m.DataFirst(), 0);
  EXPECT_EQ(m.DataLast(), 100000000);
  EXPECT_EQ(m.Centre(), 50000000);
  EXPECT_NEAR(static_cast<double>(m.VisibleEnd() - m.VisibleStart()), 100e6 / 0.99, 1e6);
  EXPECT_EQ(m.RangeMax()[0], 5000);
  EXPECT_EQ(m.RangeMin()[1], -100);
  EXPECT_EQ(m.RangeMax()[1], 100);
  qv::GraphScene scene;
  m.BuildScene(scene, nullptr);
  for (const auto& op : scene.ops) EXPECT_NE(op.kind, qv::GraphOp::kSquares);
  // Only axis lines, no series colour among the line batches.
  for (const auto& op : scene.ops)
    if (op.kind == qv::GraphOp::kLines) {
      EXPECT_NE(op.color, m.Look().colorVBusVol);
    }
}

TEST(GraphFit, AreasSpanTwentyToEightyPercentAndNegativeCurrentFlips) {
  CCaptureStore store;
  FillStore(store, 100, 1000, 20000, -3000);
  qv::CGraphModel m = Sized(&store);
  EXPECT_TRUE(m.Flipped());
  const int h = m.PlotHeight() / 3;
  // Voltage on top: 0 mV at 20 % of its area, 20 V at 80 %.
  EXPECT_EQ(m.Offset()[0], static_cast<int>(2 * h + 0.2f * h));
  EXPECT_NEAR(m.ZeroY()[0] - m.Scale()[0] * 20000, m.PlotTop() + m.PlotHeight() - 2 * h - 0.8 * h, 2);
  // Flipped current: -3 A draws at the top of its band (80 %), 100 mA at the bottom (20 %).
  const int bottom = m.PlotTop() + m.PlotHeight();
  EXPECT_NEAR(m.ZeroY()[1] - (3000 * m.Scale()[1]), bottom - h - 0.8 * h, 2);
  EXPECT_NEAR(m.ZeroY()[1] + (100 * m.Scale()[1]), bottom - h - 0.2 * h, 2);

  FillStore(store, 100, 1000, 5000, 2000);
  EXPECT_FALSE(Sized(&store).Flipped());
}

TEST(GraphFit, ALiveCaptureRefitsAnAreaOnceItsDataLeavesTheFittedRange) {
  CCaptureStore store;
  FillStore(store, 100, 1000, 5000, 500);
  qv::CGraphModel m = Sized(&store);
  const auto fitted = m.Scale();
  // The window refreshes the ranges on every tick before the auto-scroll step: growth must still refit.
  for (int i = 0; i < 10; ++i) {
    CVbusInfo v;
    v.time = static_cast<uint64_t>(100000 + i * 1000);
    v.vbusMv = 20000;
    v.vbusMa = 3000;
    store.AppendSample(v, v.time);
  }
  m.RefreshRanges();
  m.AutoScrollStep();
  EXPECT_LT(m.Scale()[qv::kAreaVoltage], fitted[qv::kAreaVoltage]);
  EXPECT_LT(m.Scale()[qv::kAreaCurrent], fitted[qv::kAreaCurrent]);
  EXPECT_NEAR(m.ZeroY()[0] - m.Scale()[0] * 20000,
              m.PlotTop() + m.PlotHeight() - 2 * (m.PlotHeight() / 3) - 0.8 * (m.PlotHeight() / 3), 2);
  // Nothing new beyond the fitted ranges: a user's zoom stays.
  m.ZoomArea(qv::kAreaVoltage, true);
  const float zoomed = m.Scale()[qv::kAreaVoltage];
  m.RefreshRanges();
  m.AutoScrollStep();
  EXPECT_EQ(m.Scale()[qv::kAreaVoltage], zoomed);
}

TEST(GraphNavigation, ZoomLimitsScrollAndRubberBand) {
  CCaptureStore store;
  FillStore(store, 1000, 1000, 5000, 100);
  qv::CGraphModel m = Sized(&store);
  for (int i = 0; i < 200; ++i) m.ZoomIn();
  EXPECT_EQ(m.Zoom(), qv::CGraphModel::kMaxZoom);
  EXPECT_FALSE(m.ZoomIn());
  for (int i = 0; i < 400; ++i) m.ZoomOut();
  EXPECT_EQ(m.Zoom(), qv::CGraphModel::kMinZoom);
  EXPECT_FALSE(m.ZoomOut());

  m.FitTime();
  m.CentreOn(m.DataFirst());
  EXPECT_FALSE(m.ScrollBack());
  EXPECT_TRUE(m.ScrollForward());
  EXPECT_EQ(m.Centre(), m.DataFirst() + static_cast<int64_t>((m.PlotWidth() / 8) / m.Zoom()));

  // A band over the left quarter of the plot, 100 pixels high, becomes the whole of its area's share.
  m.FitAll();
  const int x1 = m.PlotLeft(), x2 = m.PlotLeft() + m.PlotWidth() / 4;
  const int64_t t1 = m.TimeAtX(x1), t2 = m.TimeAtX(x2);
  const float s0 = m.Scale()[0];
  EXPECT_FALSE(m.RubberBandZoom(x1, 100, x1 + 10, 300));  // too narrow
  ASSERT_TRUE(m.RubberBandZoom(x1, 100, x2, 200));
  EXPECT_NEAR(m.Scale()[0], s0 * m.AreaHeight() / 100.0f, 1e-6);
  EXPECT_NEAR(static_cast<double>(m.VisibleStart()), static_cast<double>(t1), 2.0 / m.Zoom() + 1);
  EXPECT_NEAR(static_cast<double>(m.VisibleEnd()), static_cast<double>(t2), 2.0 / m.Zoom() + 1);

  // Keys: Page Up and Down zoom, Right and Left scroll, Up and Down move every area, Home fits all.
  m.FitAll();
  const float fitted = m.Zoom();
  m.PressKey(qv::GraphKey::kPageUp);
  EXPECT_GT(m.Zoom(), fitted);
  const int64_t start = m.VisibleStart();
  m.PressKey(qv::GraphKey::kRight);
  EXPECT_GT(m.VisibleStart(), start);
  m.PressKey(qv::GraphKey::kLeft);
  EXPECT_EQ(m.VisibleStart(), start);
  const std::array<int, 3> offsets = m.Offset();
  m.PressKey(qv::GraphKey::kUp);
  for (int a = 0; a < 3; ++a) EXPECT_GT(m.Offset()[a], offsets[a]) << a;
  m.PressKey(qv::GraphKey::kDown);
  EXPECT_EQ(m.Offset(), offsets);
  m.PressKey(qv::GraphKey::kPageDown);
  m.PressKey(qv::GraphKey::kPageDown);
  EXPECT_LT(m.Zoom(), fitted);
  m.PressKey(qv::GraphKey::kHome);
  EXPECT_EQ(m.Zoom(), fitted);

  // Ctrl+wheel zooms about the pointer: the time under it stays under it.
  const int x = m.PlotLeft() + m.PlotWidth() / 5;
  const int64_t under = m.TimeAtX(x);
  for (bool in : {true, true, false}) {
    ASSERT_TRUE(m.ZoomAt(x, in));
    EXPECT_NEAR(static_cast<double>(m.TimeAtX(x)), static_cast<double>(under), 2.0 / m.Zoom() + 1) << in;
  }
  EXPECT_GT(m.Zoom(), fitted);
}

TEST(GraphButtons, CompactAtSmallHeightsAndVisibility) {
  qv::CGraphModel m;
  m.Layout(1000, qv::CGraphModel::WidgetHeightForPlot(150, 16), 16);  // plot 150 pixels high
  ASSERT_EQ(m.PlotHeight(), 150);
  EXPECT_TRUE(m.Compact());
  EXPECT_EQ(m.ButtonHeight(), 16);
  auto find = [&](int id) {
    for (const auto& b : m.Buttons())
      if (b.id == id) return b;
    return qv::GraphButton{};
  };
  const int h = m.WindowHeight(), d = 16;
  EXPECT_EQ(find(qv::kBtnCc1Vol).y, d + 56);
  EXPECT_EQ(find(qv::kBtnVolFit).y, (3 * d + 8 + 60) + 4 * d + 16);
  EXPECT_EQ(find(qv::kBtnFlip).y, h - d - 74);
  EXPECT_EQ(find(qv::kBtnCc2Curr).y, h - 8 - 7 * d - 94);
  EXPECT_EQ(find(qv::kBtnTimeFit).x, m.PlotLeft() + m.PlotWidth() / 2 + 204);
  EXPECT_EQ(find(qv::kBtnWattArea).x, m.WindowWidth() - 128);
  // Series buttons show the colour their series is drawn in; the others none.
  EXPECT_EQ(qv::SeriesColor(m.Look(), find(qv::kBtnCc1Curr).series), m.Look().colorCC1Curr);
  EXPECT_EQ(qv::SeriesColor(m.Look(), find(qv::kBtnVbusVol).series), m.Look().colorVBusVol);
  EXPECT_EQ(qv::SeriesColor(m.Look(), find(qv::kBtnFlip).series), qv::kNoSeriesColor);
  EXPECT_STREQ(find(qv::kBtnCurrArea).label, "Current");

  m.Layout(1000, 800, 16);
  EXPECT_FALSE(m.Compact());
  EXPECT_EQ(m.ButtonHeight(), 32);

  // Voltage controls follow the voltage area; the current ones need current or wattage on.
  m.PressButton(qv::kBtnVoltArea);
  m.PressButton(qv::kBtnCurrArea);
  EXPECT_FALSE(find(qv::kBtnVolUp).visible);
  EXPECT_TRUE(find(qv::kBtnFlip).visible);
  m.PressButton(qv::kBtnWattArea);
  EXPECT_FALSE(find(qv::kBtnFlip).visible);
  const auto voltSwitches = [&] {
    return std::array<bool, 3>{m.SeriesSwitchOn(qv::kSeriesVbusMv), m.SeriesSwitchOn(qv::kSeriesCc1Mv),
                               m.SeriesSwitchOn(qv::kSeriesCc2Mv)};
  };
  // A series button of an area that is off switches the area on with that series alone.
  m.PressButton(qv::kBtnCc2Vol);
  EXPECT_TRUE(m.AreaOn()[0]);
  EXPECT_EQ(voltSwitches(), (std::array<bool, 3>{false, false, true}));
  m.PressButton(qv::kBtnVbusVol);
  EXPECT_EQ(voltSwitches(), (std::array<bool, 3>{true, false, true}));
}

TEST(GraphPdBars, ColourRuleOrder) {
  CCCPacket a, b, sel, marked, plain;
  a.marked = b.marked = sel.marked = marked.marked = true;
  a.senderPort = b.senderPort = sel.senderPort = marked.senderPort = 1;
  EXPECT_EQ(qv::PdBarColor(a, &a, &b, &a), qv::Rgb(255, 128, 0));
  EXPECT_EQ(qv::PdBarColor(b, &a, &b, &b), qv::Rgb(255, 0, 128));
  EXPECT_EQ(qv::PdBarColor(sel, &a, &b, &sel), qv::Rgb(100, 100, 255));
  EXPECT_EQ(qv::PdBarColor(marked, &a, &b, &sel), qv::Rgb(200, 200, 0));
  plain.type = qv::kTypeHardReset;
  plain.senderPort = 2;
  EXPECT_EQ(qv::PdBarColor(plain, nullptr, nullptr, nullptr), qv::Rgb(255, 255, 0));
  const std::pair<uint32_t, uint32_t> ports[] = {
      {1, qv::Rgb(0, 0, 255)}, {2, qv::Rgb(0, 100, 100)}, {3, qv::Rgb(100, 100, 0)}, {0, qv::Rgb(255, 0, 0)}};
  for (auto [port, color] : ports) {
    CCCPacket p;
    p.type = qv::kTypeSop;
    p.senderPort = port;
    EXPECT_EQ(qv::PdBarColor(p, nullptr, nullptr, nullptr), color) << port;
  }
}

namespace {

// `count` messages from `from` µs on, `step` µs apart, each about 1 ms long, from port `port`.
void FileMessages(CCaptureStore& s, int count, int64_t from, int64_t step, uint32_t port) {
  for (int i = 0; i < count; ++i) {
    auto p = std::make_unique<CCCPacket>();
    p->time = static_cast<uint64_t>(from + i * step);
    p->type = qv::kTypeSop;
    p->senderPort = port;
    p->edgeCount = 100;
    p->durationTicks = 48 * (900 + i % 400);
    p->tickDivider = 1;
    s.InsertPacket(std::move(p));
  }
}

// A scene as text, for comparing two of them whole.
std::string SceneText(const qv::GraphScene& s) {
  std::string t;
  for (const qv::GraphOp& op : s.ops)
    t += qv::Format("%d %d,%d %dx%d %08x %lld %s [%zu+%zu]\n", op.kind, op.x, op.y, op.w, op.h, op.color,
                    static_cast<long long>(op.bg), op.text.c_str(), op.first, op.count);
  for (const qv::GraphSegment& g : s.segments) t += qv::Format("%d,%d-%d,%d ", g.x1, g.y1, g.x2, g.y2);
  return t;
}

}  // namespace

// The PD band's walk over the messages is kept between paints: whatever changed since, a paint draws what a
// model that never painted draws. Each step must also change the picture, or it would prove nothing.
TEST(GraphPdBars, KeptWalkFollowsTheListTheViewAndTheSelection) {
  CCaptureStore store;
  FillBusyStore(store);
  FileMessages(store, 4000, 100000, 14000, 1);
  qv::CGraphModel warm = Sized(&store);
  qv::CGraphModel cold = warm;  // never paints: its copies walk the list afresh
  const CCCPacket* selected = nullptr;
  std::string before;
  auto paint = [&](const char* step, bool changes) {
    qv::GraphScene a, b;
    warm.BuildScene(a, selected);
    qv::CGraphModel once = cold;
    once.BuildScene(b, selected);
    const std::string now = SceneText(a);
    // Compared as booleans: a scene's text is too long to print.
    EXPECT_TRUE(now == SceneText(b)) << step;
    if (changes) {
      EXPECT_TRUE(now != before) << step;
    }
    before = now;
  };
  auto both = [&](const std::function<void(qv::CGraphModel&)>& f) { f(warm), f(cold); };
  paint("first paint", true);
  paint("pointer moved", false);
  selected = store.PacketAt(1200);
  paint("a message selected", true);
  store.SetMarkerA(store.PacketAt(2000));
  paint("marker A set", true);
  for (int64_t i = 3000; i < 3100; ++i) store.PacketAt(i)->marked = true;
  paint("messages bookmarked", true);
  FileMessages(store, 1, 2000 * 14000 + 100000 + 7000, 1, 2);  // between two others: filed late
  FileMessages(store, 1, 58000000, 1, 2);
  paint("messages filed", true);
  // The same number of messages again, from the other port: only the list's revision tells them apart.
  selected = nullptr;
  store.Clear();
  FillBusyStore(store);
  FileMessages(store, 4002, 100000, 14000, 3);
  paint("the list replaced", true);
  store.SetTimeOrigin(3000000, false);
  paint("time origin moved", true);
  both([](qv::CGraphModel& m) { m.ZoomIn(), m.ZoomIn(), m.ZoomIn(); });
  paint("zoomed in", true);
  both([](qv::CGraphModel& m) { m.ScrollForward(); });
  paint("scrolled", true);
  both([](qv::CGraphModel& m) { m.Layout(900, 600, 16); });
  paint("narrower", true);
}

// The summary must give every pixel column exactly what walking its samples gives.
TEST(GraphSummary, ColumnsEqualTheRawWalk) {
  std::mt19937 rng(7);
  std::vector<CVbusInfo> samples;
  uint64_t t = 0;
  for (int i = 0; i < 50000; ++i) {
    CVbusInfo v;
    t += 1 + rng() % 40;
    v.time = t;
    v.vbusMv = static_cast<uint16_t>(rng() % 21000);
    v.vbusMa = static_cast<int16_t>(static_cast<int>(rng() % 10000) - 5000);
    v.cc1Mv = static_cast<int16_t>(rng() % 3300);
    v.cc1Ma = static_cast<int16_t>(static_cast<int>(rng() % 200) - 100);
    v.cc2Mv = static_cast<int16_t>(rng() % 3300);
    v.cc2Ma = static_cast<int16_t>(static_cast<int>(rng() % 200) - 100);
    samples.push_back(v);
  }
  qv::CSampleSummary summary;
  // Built in pieces, as a capture brings them.
  std::vector<CVbusInfo> growing;
  for (size_t i = 0; i < samples.size(); i += 7777) {
    growing.insert(growing.end(), samples.begin() + static_cast<long>(i),
                   samples.begin() + static_cast<long>(std::min(samples.size(), i + 7777)));
    summary.Sync(growing);
  }
  EXPECT_LE(summary.MemoryBytes(), samples.size() * sizeof(CVbusInfo) / 8);
  for (float zoom : {0.0005f, 0.003f, 0.02f, 0.3f}) {
    for (int64_t start : {int64_t{0}, int64_t{12345}, int64_t{333333}}) {
      std::vector<qv::GraphColumn> fast, raw;
      qv::WalkColumns(growing, summary, 100, 45000, 0, start, zoom, 800, fast, 0);
      qv::WalkColumns(growing, summary, 100, 45000, 0, start, zoom, 800, raw, 1 << 30);
      ASSERT_EQ(fast.size(), raw.size()) << zoom;
      for (size_t c = 0; c < fast.size(); ++c) {
        // The raw walk against each series' own value of every sample it covers.
        qv::SeriesRange expected;
        expected.Reset();
        for (int k = 0; k < qv::kSeriesCount; ++k) {
          for (int64_t i = raw[c].firstIndex; i <= raw[c].lastIndex; ++i) {
            const int32_t v = qv::SeriesValue(growing[static_cast<size_t>(i)], k);
            expected.lo[k] = std::min(expected.lo[k], v);
            expected.hi[k] = std::max(expected.hi[k], v);
          }
        }
        ASSERT_EQ(raw[c].range.lo, expected.lo) << zoom << " column " << c;
        ASSERT_EQ(raw[c].range.hi, expected.hi) << zoom << " column " << c;
        ASSERT_EQ(fast[c].x, raw[c].x);
        ASSERT_EQ(fast[c].firstIndex, raw[c].firstIndex);
        ASSERT_EQ(fast[c].lastIndex, raw[c].lastIndex);
        ASSERT_EQ(fast[c].range.lo, raw[c].range.lo) << zoom << " column " << c;
        ASSERT_EQ(fast[c].range.hi, raw[c].range.hi) << zoom << " column " << c;
      }
    }
  }
  // A trim removes the oldest samples: the summary starts again rather than mixing old blocks in.
  growing.erase(growing.begin(), growing.begin() + 5000);
  summary.Sync(growing);
  std::vector<qv::GraphColumn> fast, raw;
  qv::WalkColumns(growing, summary, 0, 40000, 0, 0, 0.001f, 800, fast, 0);
  qv::WalkColumns(growing, summary, 0, 40000, 0, 0, 0.001f, 800, raw, 1 << 30);
  ASSERT_EQ(fast.size(), raw.size());
  for (size_t c = 0; c < fast.size(); ++c) EXPECT_EQ(fast[c].range.hi, raw[c].range.hi);
}

TEST(GraphMarkers, DragAndOToXEnergy) {
  CCaptureStore store;
  FillStore(store, 301, 10000, 5000, 1000);  // 5 V, 1 A for 3 s
  qv::CGraphModel m = Sized(&store);
  m.SetMarker(false, 1000000);
  m.SetMarker(true, 2000000);
  auto lines = m.MeasurementLines();
  ASSERT_EQ(lines.size(), 1u);
  // 5000 mJ = 1.39 mWh over 1 s: 5 W.
  EXPECT_EQ(lines[0].first, "O to X : " + qv::FormatTimeSpan(1000000) + " (1.39[mWh] Ave=5.00[W])");
  EXPECT_EQ(lines[0].second, m.Look().colorMarkerX);
  // X before O: the same energy and a positive average.
  m.SetMarker(false, 2000000);
  m.SetMarker(true, 1000000);
  EXPECT_NE(m.MeasurementLines()[0].first.find("(1.39[mWh] Ave=5.00[W])"), std::string::npos);
  // Equal markers: zero energy, zero average; wattage off: no energy text.
  m.SetMarker(true, m.MarkerTime(false));
  EXPECT_NE(m.MeasurementLines()[0].first.find("(0.00[mWh] Ave=0.00[W])"), std::string::npos);
  m.SetAreaOn(2, false);
  EXPECT_EQ(m.MeasurementLines()[0].first.find("mWh"), std::string::npos);

  // Drag: the pointer within 10 pixels of X highlights it, and the marker follows the pointer.
  m.SetMarker(false, 1000000);
  m.SetMarker(true, 2000000);
  bool off = false;
  const int xLine = m.PlotLeft() + m.MarkerX(m.MarkerTime(true), off);
  ASSERT_FALSE(off);
  m.TakeMarkersChanged();  // the markers set above; the drag must set it again
  EXPECT_TRUE(m.UpdateHighlight(xLine + 9));
  EXPECT_TRUE(m.HighlightX());
  EXPECT_FALSE(m.HighlightO());
  ASSERT_TRUE(m.DragMarker(xLine + 100));
  EXPECT_TRUE(m.TakeMarkersChanged());
  EXPECT_EQ(m.MarkerTime(true),
            m.VisibleStart() + static_cast<int64_t>((xLine + 100 - m.PlotLeft()) / m.Zoom()));
  EXPECT_EQ(m.MarkerTime(false), 1000000);
  // A marker left of the visible range is grabbed at the plot's left edge and labelled " << O ".
  m.SetMarker(false, m.VisibleStart() - 5000000);
  EXPECT_TRUE(m.UpdateHighlight(m.PlotLeft() + 4));
  EXPECT_TRUE(m.HighlightO());
  qv::GraphScene scene;
  m.BuildScene(scene, nullptr);
  bool label = false;
  for (const auto& op : scene.ops)
    label |= op.kind == qv::GraphOp::kText && op.text == " << O " && op.x == m.PlotLeft();
  EXPECT_TRUE(label);
}

TEST(GraphMarkers, ReverseAndMixedCurrentBetweenTheMarkers) {
  // 5 V: -1 A for the first second, +3 A for the second; the markers take the reverse second alone, then
  // both (net +10 J), and with the current direction reversed the signs turn.
  CCaptureStore store;
  store.Clear();
  for (int i = 0; i <= 200; ++i) {
    CVbusInfo v;
    v.time = static_cast<uint64_t>(i) * 10000;
    v.vbusMv = 5000;
    v.vbusMa = static_cast<int16_t>(i <= 100 ? -1000 : 3000);
    store.AppendSample(v, v.time);
  }
  qv::CGraphModel m = Sized(&store);
  struct Case {
    int64_t o, x;
    bool reverse;
    const char* text;
  };
  const Case cases[] = {
      {0, 1000000, false, " (-1.39[mWh] Ave=-5.00[W])"},
      {0, 1000000, true, " (1.39[mWh] Ave=5.00[W])"},
      {2000000, 0, false, " (2.75[mWh] Ave=4.95[W])"},
      {2000000, 0, true, " (-2.75[mWh] Ave=-4.95[W])"},
  };
  for (const Case& c : cases) {
    m.SetMarker(false, c.o);
    m.SetMarker(true, c.x);
    m.SetReverseCurrent(c.reverse);
    const std::string line = m.MeasurementLines()[0].first;
    EXPECT_EQ(line, "O to X : " + qv::FormatTimeSpan(c.x - c.o) + c.text);
  }
}

TEST(GraphMarkers, LargeEnergyInWattHours) {
  CCaptureStore store;
  FillStore(store, 7201, 10000000, 20000, 5000);  // 100 W for 20 h = 2000 Wh
  qv::CGraphModel m = Sized(&store);
  m.SetMarker(false, 0);
  m.SetMarker(true, 72000000000);
  EXPECT_NE(m.MeasurementLines()[0].first.find("(2000.00[Wh] Ave=100.00[W])"), std::string::npos)
      << m.MeasurementLines()[0].first;
}

TEST(GraphMarkers, SurviveSaveAndReopen) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "qv-graph-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string record = (fs::path(tmpl) / "g.plc").string();
  std::vector<qvtest::Frame> frames{qvtest::TagBlock({}, false)};
  for (uint32_t i = 0; i < 100; ++i)
    frames.push_back(qvtest::SampleFrame(
        {{1000 + 30000 * i, 5000, 0}, {11000 + 30000 * i, 5000, 0}, {21000 + 30000 * i, 5000, 0}}));
  qvtest::WriteFile(record, frames);

  CPLDoc doc;
  ASSERT_TRUE(doc.OpenDocument(record));
  qv::CGraphModel m;
  m.Layout(1000, 500, 16);
  m.Attach(&doc.store, false);
  EXPECT_EQ(m.MarkerTime(false), 0);  // unset markers read as time 0
  m.SetMarker(false, 250000);
  m.SetMarker(true, 1750000);
  doc.graphMarkers = [&m](uint64_t& o, uint64_t& x) {
    o = static_cast<uint64_t>(m.MarkerTime(false));
    x = static_cast<uint64_t>(m.MarkerTime(true));
    return true;
  };
  doc.NoteMarkersChanged();
  ASSERT_TRUE(doc.SaveDocument(record));

  CPLDoc reopened;
  ASSERT_TRUE(reopened.OpenDocument(record));
  qv::CGraphModel again;
  again.Layout(1000, 500, 16);
  again.Attach(&reopened.store, false);
  EXPECT_EQ(again.MarkerTime(false), 250000);
  EXPECT_EQ(again.MarkerTime(true), 1750000);
  fs::remove_all(tmpl);
}

TEST(GraphCursor, TextsAndNearestMessage) {
  CCaptureStore store;
  FillStore(store, 1001, 1000, 5000, 1000);
  for (int64_t t : {100000, 200000, 300000}) {
    auto p = std::make_unique<CCCPacket>();
    p->time = static_cast<uint64_t>(t);
    store.InsertPacket(std::move(p));
  }
  qv::CGraphModel m = Sized(&store);
  // Nearest start; a tie keeps the earlier; outside the data range none.
  EXPECT_EQ(m.NearestMessage(140000), 0);
  EXPECT_EQ(m.NearestMessage(160000), 1);
  EXPECT_EQ(m.NearestMessage(150000), 0);
  EXPECT_EQ(m.NearestMessage(50000), 0);
  EXPECT_EQ(m.NearestMessage(2000000), -1);

  const int y = m.ZeroY()[0] - static_cast<int>(5000 * m.Scale()[0]);
  auto t = m.CursorTexts(m.PlotLeft() + 10, y);
  EXPECT_EQ(t[0], qv::FormatTimeSpan(m.TimeAtX(m.PlotLeft() + 10)));
  EXPECT_NEAR(std::stod(t[1].substr(2)), 5.0, 0.05);
  EXPECT_TRUE(t[2].empty());
  EXPECT_TRUE(m.CursorTexts(m.PlotLeft() - 5, y)[0].empty());

  // A double click centres where it hits and picks the nearest message; outside the plot nothing happens.
  const int64_t centre = m.Centre();
  EXPECT_FALSE(m.DoubleClickAt(m.PlotLeft() - 1, y).has_value());
  EXPECT_FALSE(m.DoubleClickAt(m.PlotLeft() + 10, m.PlotTop() + m.PlotHeight() + 1).has_value());
  EXPECT_EQ(m.Centre(), centre);
  const int x = m.PlotLeft() + static_cast<int>(static_cast<float>(200000 - m.VisibleStart()) * m.Zoom());
  const int64_t hit = m.TimeAtX(x);
  EXPECT_EQ(m.DoubleClickAt(x, y), 1);
  EXPECT_EQ(m.Centre(), hit);
}

}  // namespace
