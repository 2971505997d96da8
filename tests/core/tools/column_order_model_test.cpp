// The column settings rules: rows by stored order, shown before hidden, Up / Down / Show / Hide / Load
// Defaults, and the numbering written back on OK.
#include "core/tools/column_order_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/pd/pd_columns.h"

namespace {

// Columns 0..count-1 shown in id order, the rest hidden after them in id order.
qv::ColumnTable FirstShown(int count) {
  qv::ColumnTable t{};
  for (int id = 0; id < qv::kColumnCount; ++id) {
    t[static_cast<size_t>(id)].shown = id < count ? 1 : 0;
    t[static_cast<size_t>(id)].width = 10 + id;
    t[static_cast<size_t>(id)].order = id;
  }
  return t;
}

std::vector<int> Rows(const CColumnOrderModel& m) {
  std::vector<int> out;
  for (int r = 0; r < m.RowCount(); ++r) out.push_back(m.ColumnAt(r));
  return out;
}

std::vector<int> Head(const CColumnOrderModel& m, int n) {
  std::vector<int> all = Rows(m);
  all.resize(static_cast<size_t>(n));
  return all;
}

}  // namespace

TEST(ColumnOrderModel, OpenOrdersRowsAndForcesColumnZeroShown) {
  qv::ColumnTable t = FirstShown(4);
  t[0].shown = 0;   // column 0 is shown whatever the settings say
  t[2].order = 0;   // ties go by increasing id
  t[3].order = 40;  // out of range: listed, not lost
  t[3].shown = 1;
  CColumnOrderModel m;
  m.Open(t);
  ASSERT_EQ(m.RowCount(), qv::kColumnCount);
  EXPECT_TRUE(m.IsShown(0));
  EXPECT_EQ(Head(m, 5), (std::vector<int>{0, 2, 1, 3, 4}));
  EXPECT_EQ(m.OrderOfRow(3), 3);
  EXPECT_EQ(m.OrderOfRow(4), -1);
  EXPECT_EQ(m.Width(5), 15);
  EXPECT_TRUE(m.SelectedRows().empty());
}

TEST(ColumnOrderModel, ShowAndHideMoveAcrossTheBoundary) {
  CColumnOrderModel m;
  m.Open(FirstShown(5));
  // Hiding a column puts it on top of the hidden block.
  m.SetSelectedRows({2});
  m.Hide();
  EXPECT_EQ(Head(m, 6), (std::vector<int>{0, 1, 3, 4, 2, 5}));
  EXPECT_FALSE(m.IsShown(2));
  EXPECT_EQ(m.SelectedRows(), std::vector<int>{4});
  // Showing a hidden column makes it the last shown one.
  m.SetSelectedRows({8});  // column 8
  m.Show();
  EXPECT_EQ(Head(m, 7), (std::vector<int>{0, 1, 3, 4, 8, 2, 5}));
  EXPECT_EQ(m.SelectedRows(), std::vector<int>{4});
  // Column 0 may be hidden until the dialog opens again.
  m.SetSelectedRows({0});
  m.Hide();
  EXPECT_FALSE(m.IsShown(0));
  CColumnOrderModel again;
  qv::ColumnTable stored = FirstShown(5);
  m.StoreTo(stored);
  again.Open(stored);
  EXPECT_TRUE(again.IsShown(0));
}

TEST(ColumnOrderModel, UpAndDown) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    bool up;
    std::vector<int> head;  // first rows after the move (all 38 shown)
  };
  const std::vector<int> last = {30, 31, 32, 33, 34, 35, 36, 37};
  const Case cases[] = {
      {"up on the first row takes the other selected rows along", {0, 5}, true, {0, 5, 1, 2, 3, 4, 6}},
      {"up moves a block above the row before it", {3, 4}, true, {0, 1, 3, 4, 2, 5}},
      {"up gathers scattered rows", {2, 6}, true, {0, 2, 6, 1, 3, 4, 5, 7}},
      {"down moves a row below the next", {2}, false, {0, 1, 3, 2, 4}},
      {"down gathers selected rows below the row after the last", {1, 3}, false, {0, 2, 4, 1, 3, 5}},
      {"nothing selected: up does nothing", {}, true, {0, 1, 2, 3}},
      {"nothing selected: down does nothing", {}, false, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CColumnOrderModel m;
    m.Open(FirstShown(qv::kColumnCount));
    m.SetSelectedRows(c.selected);
    c.up ? m.Up() : m.Down();
    EXPECT_EQ(Head(m, static_cast<int>(c.head.size())), c.head);
  }
  // Down with the last row selected keeps it last and puts the other selected rows just before it.
  CColumnOrderModel m;
  m.Open(FirstShown(qv::kColumnCount));
  m.SetSelectedRows({3, qv::kColumnCount - 1});
  m.Down();
  std::vector<int> rows = Rows(m);
  EXPECT_EQ(std::vector<int>(rows.end() - 3, rows.end()),
            (std::vector<int>{qv::kColumnCount - 2, 3, qv::kColumnCount - 1}));
  EXPECT_EQ(rows[3], 4);
}

TEST(ColumnOrderModel, MovesStopAtTheShownBlock) {
  CColumnOrderModel m;
  m.Open(FirstShown(4));
  // The last shown row going down meets a hidden one: the partition puts it back.
  m.SetSelectedRows({3});
  m.Down();
  EXPECT_EQ(Head(m, 5), (std::vector<int>{0, 1, 2, 3, 4}));
  // The first hidden row going up stays first of the hidden block.
  m.SetSelectedRows({4});
  m.Up();
  EXPECT_EQ(Head(m, 5), (std::vector<int>{0, 1, 2, 3, 4}));
  // Hidden rows reorder among themselves.
  m.SetSelectedRows({6});
  m.Up();
  EXPECT_EQ(Head(m, 7), (std::vector<int>{0, 1, 2, 3, 4, 6, 5}));
}

TEST(ColumnOrderModel, LoadDefaultsAndStore) {
  CColumnOrderModel m;
  m.Open(FirstShown(qv::kColumnCount));
  m.LoadDefaults();
  const qv::ColumnTable defaults = qv::GetDefaultColumnTable();
  // Shown defaults first by default order; equal orders by increasing id.
  std::vector<int> expectShown;
  for (int order = 0; order < qv::kColumnCount; ++order)
    for (int id = 0; id < qv::kColumnCount; ++id)
      if (defaults[static_cast<size_t>(id)].order == order && defaults[static_cast<size_t>(id)].shown)
        expectShown.push_back(id);
  EXPECT_EQ(Head(m, static_cast<int>(expectShown.size())), expectShown);
  for (int id = 0; id < qv::kColumnCount; ++id) {
    EXPECT_EQ(m.IsShown(id), defaults[static_cast<size_t>(id)].shown != 0);
    EXPECT_EQ(m.Width(id), defaults[static_cast<size_t>(id)].width);
  }

  // Two defaults with the same order: listed by increasing id.
  qv::ColumnTable tied = defaults;
  tied[9].order = tied[6].order;
  tied[9].shown = tied[6].shown = 1;
  CColumnOrderModel t;
  t.Open(tied);
  const std::vector<int> rows = Rows(t);
  const auto at6 = std::find(rows.begin(), rows.end(), 6);
  ASSERT_NE(at6, rows.end());
  EXPECT_EQ(*(at6 + 1), 9);

  // OK: orders numbered along the rows, shown first; widths untouched.
  qv::ColumnTable stored = FirstShown(3);
  CColumnOrderModel s;
  s.Open(stored);
  s.SetSelectedRows({20});  // column 20, hidden
  s.Show();
  s.SetSelectedRows({1});  // column 1
  s.Hide();
  s.StoreTo(stored);
  EXPECT_EQ(stored[0].order, 0);
  EXPECT_EQ(stored[2].order, 1);
  EXPECT_EQ(stored[20].order, 2);
  EXPECT_EQ(stored[20].shown, 1);
  EXPECT_EQ(stored[1].order, 3);
  EXPECT_EQ(stored[1].shown, 0);
  EXPECT_EQ(stored[3].order, 4);
  EXPECT_EQ(stored[20].width, 30);
}
