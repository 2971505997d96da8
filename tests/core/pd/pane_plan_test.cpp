// The main window's first sharing of its height, from the numbers a real window measures (18-pixel rows and
// tree lines, a graph pane of 306 pixels for a workable plot and 457 for full-size buttons).
#include "core/pd/pane_plan.h"

#include <gtest/gtest.h>

#include "core/pd/ctrl_readouts.h"

namespace {

qv::PaneNeeds Needs(int windowHeight, int listFrame, int total, bool graph, int storedCtrl = 0,
                    int storedList = 100, int graphAreas = 0, int storedWindow = 0) {
  qv::PaneNeeds n;
  n.rowHeight = 18;
  n.listFrame = listFrame;
  n.detailLineHeight = 18;
  n.detailFrame = 2;
  n.storedCtrlHeight = storedCtrl;
  n.storedListHeight = storedList;
  n.storedWindowHeight = storedWindow;
  n.windowHeight = windowHeight;
  n.total = total;
  n.graph = graph;
  n.graphMin = 306;
  n.graphFull = 457;
  n.graphAreas = graphAreas;
  return n;
}

// Each window gets the list rows, tree lines and graph it should: 1200 x 700 ends exactly at eight rows,
// three tree lines and a workable plot; larger windows get full-size graph buttons and fifteen rows; a window
// too low for the graph beside a few rows starts without it, and then shares its height among the rest.
// Stored heights are kept where they fit, and bounded where they are extreme.
TEST(PanePlan, SharesTheWindowHeight) {
  struct Case {
    const char* name;
    qv::PaneNeeds needs;
    qv::PaneHeights want;
  };
  const Case cases[] = {
      {"1200x700", Needs(700, 20, 606, true), {80, 164, 56, 306, true}},
      {"1600x1000", Needs(1000, 20, 906, true), {80, 290, 79, 457, true}},
      {"1920x1200", Needs(1200, 20, 1106, true), {100, 403, 146, 457, true}},
      {"800x500 graph too low", Needs(500, 34, 406, true), {80, 106, 56, 164, false}},
      {"800x500 without graph", Needs(500, 34, 412, false), {80, 258, 74, 0, false}},
      {"stored kept", Needs(1000, 2, 906, true, 150, 300), {150, 300, 74, 382, true}},
      // A huge list wish leaves the detail row its lines.
      {"stored huge", Needs(1200, 2, 1106, true, 16384, 16384), {200, 508, 74, 324, true}},
      // Stored at 800 x 500 (no graph there), restored into 1600 x 1000: the list's wish doubles, the
      // detail row keeps its lines, the graph gets the rest; restored into 800 x 500, as it was left.
      {"stored at 800x500, restored at 1600x1000",
       Needs(1000, 20, 906, true, 0, 258, 0, 500),
       {80, 428, 74, 324, true}},
      {"stored at 800x500, restored there",
       Needs(500, 34, 412, false, 0, 258, 0, 500),
       {80, 258, 74, 0, false}},
      {"stored at 1600x1000, restored at 800x500",
       Needs(500, 34, 412, false, 0, 516, 0, 1000),
       {80, 258, 74, 0, false}},
      {"stored below eight rows", Needs(700, 2, 606, true, 15, 100), {80, 146, 74, 306, true}},
      // The graph's areas get their default share before the list's longer rows, as much of it as the
      // window has: a window too low for all of it keeps the graph.
      {"1200x700 areas", Needs(700, 20, 606, true, 0, 100, 396), {80, 92, 56, 378, true}},
      {"1200x700 areas, list scrolls", Needs(700, 34, 606, true, 0, 100, 396), {80, 106, 56, 364, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qv::PaneHeights got = qv::PlanPaneHeights(c.needs);
    EXPECT_EQ(got.ctrl, c.want.ctrl);
    EXPECT_EQ(got.list, c.want.list);
    EXPECT_EQ(got.detail, c.want.detail);
    EXPECT_EQ(got.graph, c.want.graph);
    EXPECT_EQ(got.graphShown, c.want.graphShown);
    EXPECT_EQ(got.ctrl + got.list + got.detail + got.graph, c.needs.total);
  }
}

// The splitter keeps the plan's strip and list; the detail row takes up what the graph pane's rounding left,
// and never goes below its minimum.
TEST(PanePlan, SplitterHeightsFollowTheMeasuredHeight) {
  const qv::PaneHeights plan{80, 164, 56, 306, true};
  EXPECT_EQ(qv::SplitterHeights(plan, 300), (std::array<int, 3>{80, 164, 56}));
  EXPECT_EQ(qv::SplitterHeights(plan, 310), (std::array<int, 3>{80, 164, 66}));
  EXPECT_EQ(qv::SplitterHeights(plan, 200), (std::array<int, 3>{80, 120, qv::kDetailRowMinimum}));
  EXPECT_EQ(qv::SplitterHeights(plan, 50), (std::array<int, 3>{50, 0, qv::kDetailRowMinimum}));
}

TEST(PanePlan, AutomaticStripHeightIsASeventhOfTheWindow) {
  EXPECT_EQ(qv::AutoCtrlHeight(500), qv::kCtrlMinHeight);
  EXPECT_EQ(qv::AutoCtrlHeight(630), 90);
  EXPECT_EQ(qv::AutoCtrlHeight(1200), qv::kCtrlAutoMaxHeight);
}

}  // namespace
