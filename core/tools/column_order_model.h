#pragma once
// CColumnOrderModel: the rules of the column settings dialog. It holds which of the 38 list columns are
// shown and in which order, edits them with Up, Down, Show, Hide and Load Defaults, and numbers the orders
// when the user confirms. The dialog only draws its rows and hands over the list selection.
//
// After every operation the rows list the shown columns first and the hidden ones after them, each group in
// its previous relative order.
//
// Threads: UI thread only; plain data.
#include <array>
#include <cstddef>
#include <vector>

#include "core/settings/column_info.h"

class CColumnOrderModel {
 public:
  // Fills the model from the stored column settings: shown and width per column, column 0 always shown,
  // nothing selected, rows by stored order.
  void Open(const qv::ColumnTable& table);
  // Shown state and widths from the column defaults, rows by the default orders.
  void LoadDefaults();
  // Writes the shown states and numbers the orders 0, 1, 2 ... along the rows; widths stay as stored.
  void StoreTo(qv::ColumnTable& table) const;

  // The list selection, by row; remembered by column id until the next call.
  void SetSelectedRows(const std::vector<int>& selectedRows);
  // The buttons. Up and Down do nothing without a selection.
  void Up();
  void Down();
  void Show();
  void Hide();

  int RowCount() const { return static_cast<int>(rows.size()); }
  int ColumnAt(int row) const { return rows[static_cast<size_t>(row)]; }
  bool IsShown(int columnId) const { return shown[static_cast<size_t>(columnId)]; }
  int Width(int columnId) const { return width[static_cast<size_t>(columnId)]; }
  bool IsSelected(int columnId) const { return selected[static_cast<size_t>(columnId)]; }
  // The rows to select after a refill.
  std::vector<int> SelectedRows() const;
  // Display position of a shown row (its row number), or -1 for a hidden one.
  int OrderOfRow(int row) const;

 private:
  void RowsByOrder(const qv::ColumnTable& table);
  void Partition();

  std::vector<int> rows;  // column ids in the order the dialog lists them
  std::array<bool, qv::kColumnCount> shown{};
  std::array<int, qv::kColumnCount> width{};
  std::array<bool, qv::kColumnCount> selected{};
};
