#pragma once
// How the main window shares its height between the control strip, the message list, the detail row and
// the graph pane when it first shows, from plain measured numbers so that the rule is checked without a
// window.
#include <array>

namespace qv {

// The detail row never gets less than this, whatever its lines need.
inline constexpr int kDetailRowMinimum = 50;

// What the window measured before sharing its height.
struct PaneNeeds {
  int rowHeight = 1;           // one list row
  int listFrame = 0;           // the list's header, frames and (when the columns scroll) its scroll bar
  int detailLineHeight = 0;    // one tree line
  int detailFrame = 0;         // the tree's frames
  int storedCtrlHeight = 0;    // the strip's stored height as read (0: automatic)
  int storedListHeight = 0;    // the list's stored height as read
  int storedWindowHeight = 0;  // the height of the window it was stored with (0: this window's)
  int windowHeight = 0;
  int total = 0;  // the height shared: the splitter's panes, and the graph pane when it is asked for
  bool graph = false;
  int graphMin = 0;   // the graph pane's height for a plot whose buttons can be worked
  int graphFull = 0;  // ... and for full-size buttons
  // ... and for each shown area's default share of the plot, given before the list's longer rows
  int graphAreas = 0;
};

struct PaneHeights {
  int ctrl = 0, list = 0, detail = 0, graph = 0;
  // False when the graph was asked for but the window is too low for it beside a list of a few rows.
  bool graphShown = false;
};

// A pane size stored with a window of `storedWindow` pixels, for a window of `window` pixels: panes keep
// their share of the window they are restored into.
int ScaleStoredSize(int stored, int storedWindow, int window);

// The heights grown in steps, each step's wishes in order, until `total` runs out.
PaneHeights PlanPaneHeights(const PaneNeeds& needs);

// The splitter's strip, list and detail heights once its height is known (the graph pane may round its
// height; the detail row takes up the difference).
std::array<int, 3> SplitterHeights(const PaneHeights& plan, int central);

}  // namespace qv
