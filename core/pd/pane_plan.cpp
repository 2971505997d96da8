#include "core/pd/pane_plan.h"

#include <algorithm>
#include <cstdint>

#include "core/pd/ctrl_readouts.h"

namespace qv {

namespace {

// The list is the main pane: it gets at least this many rows, and this share of what the strip leaves, when
// the window has room for them.
constexpr int kMinListRows = 8;
constexpr int kMinListRowsBesideGraph = 4;
// Rows the list grows to, once the graph has full-size buttons, before the detail row gets comfortable.
constexpr int kLongListRows = 15;
constexpr double kListShare = 0.68;
// The detail row shows at least this many tree lines; beside the graph it may give way down to the packet,
// its header and its first data object.
constexpr int kMinDetailLines = 5;
constexpr int kMinDetailLinesBesideGraph = 3;

}  // namespace

int ScaleStoredSize(int stored, int storedWindow, int window) {
  if (storedWindow <= 0 || window <= 0 || stored <= 0) return stored;
  return static_cast<int>(std::min<int64_t>(int64_t{stored} * window / storedWindow, INT32_MAX));
}

PaneHeights PlanPaneHeights(const PaneNeeds& needs) {
  const int rowHeight = std::max(needs.rowHeight, 1);
  const auto listRows = [&](int rows) { return needs.listFrame + rows * rowHeight; };
  const auto detailLines = [&](int lines) {
    return std::max(kDetailRowMinimum, lines * needs.detailLineHeight + needs.detailFrame);
  };
  // Bounded first: a stored height may be anything. A stored list height below the list's rows (the old
  // default showed four) is no wish.
  const int storedCtrl = ClampCtrlViewHeight(needs.storedCtrlHeight);
  const int scaledList =
      ScaleStoredSize(needs.storedListHeight, needs.storedWindowHeight, needs.windowHeight);
  const int storedListHeight = std::max(std::min(scaledList, std::max(needs.windowHeight, 0)), 0);
  const int storedList = storedListHeight >= listRows(kMinListRows) ? storedListHeight : 0;
  const int autoCtrl = AutoCtrlHeight(needs.windowHeight);
  const int graphMin = needs.graph ? needs.graphMin : 0;
  const int graphFull = needs.graph ? needs.graphFull : 0;

  // First what each pane needs to be read and worked (the graph's buttons scale with its plot), then the
  // graph's areas their default share, then the user's stored sizes, then full-size graph buttons and a long
  // list, then comfort. The rest goes to the list.
  enum { kCtrl, kList, kDetail, kGraph };
  std::array<int, 4> size{};
  int left = needs.total;
  const auto grow = [&](int pane, int target) {
    const int add = std::clamp(target - size[pane], 0, left);
    size[pane] += add;
    left -= add;
  };
  grow(kCtrl, kCtrlMinHeight);
  grow(kList, listRows(kMinListRowsBesideGraph));
  grow(kDetail, detailLines(kMinDetailLinesBesideGraph));
  grow(kGraph, graphMin);
  const bool fits = size[kGraph] == graphMin && left > 0;
  grow(kGraph, needs.graph ? needs.graphAreas : 0);
  grow(kList, listRows(kMinListRows));
  grow(kCtrl, storedCtrl);
  // The user's list height, but not at the cost of the detail row's comfortable lines.
  grow(kList, std::min(storedList,
                       size[kList] + std::max(left - (detailLines(kMinDetailLines) - size[kDetail]), 0)));
  grow(kDetail, detailLines(kMinDetailLinesBesideGraph + 1));
  grow(kGraph, graphFull);
  grow(kList, listRows(kLongListRows));
  grow(kDetail, detailLines(kMinDetailLines));
  grow(kCtrl, storedCtrl != 0 ? storedCtrl : autoCtrl);
  grow(kList, size[kList] + static_cast<int>(left * kListShare));
  grow(kDetail, size[kDetail] + left);
  return {size[kCtrl], size[kList], size[kDetail], size[kGraph], needs.graph && fits};
}

std::array<int, 3> SplitterHeights(const PaneHeights& plan, int central) {
  const int ctrl = std::min(plan.ctrl, central);
  const int list = std::min(plan.list, central - ctrl);
  return {ctrl, list, std::max(central - ctrl - list, kDetailRowMinimum)};
}

}  // namespace qv
