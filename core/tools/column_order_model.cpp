/*
 * Keeps the column settings dialog's state in three per-column arrays indexed by column id (shown,
 * width, selected) and a rows list of column ids in dialog order. Open and LoadDefaults fill the
 * arrays and build the rows from a table's order values. Each button reorders rows or flips shown
 * flags and then calls Partition, so shown columns lead. The selection is kept per column id:
 * SetSelectedRows comes before a button, and SelectedRows afterwards reports the rows those
 * columns moved to. StoreTo turns row positions back into order values.
 */
#include "core/tools/column_order_model.h"

#include <algorithm>

#include "core/pd/pd_columns.h"

void CColumnOrderModel::Open(const qv::ColumnTable& table) {
  for (size_t id = 0; id < table.size(); ++id) {
    shown[id] = table[id].shown != 0;
    width[id] = table[id].width;
  }
  shown[0] = true;
  selected.fill(false);
  RowsByOrder(table);
  Partition();
}

void CColumnOrderModel::LoadDefaults() {
  const qv::ColumnTable defaults = qv::GetDefaultColumnTable();
  for (size_t id = 0; id < defaults.size(); ++id) {
    shown[id] = defaults[id].shown != 0;
    width[id] = defaults[id].width;
  }
  RowsByOrder(defaults);
  Partition();
}

// Walks the order values upward and, for each one, appends every column id carrying it in
// increasing id order. Example: orders id0=1, id1=0, id2=0 give rows 1, 2, 0. Two columns sharing
// one order both get rows, and StoreTo later numbers them apart.
void CColumnOrderModel::RowsByOrder(const qv::ColumnTable& table) {
  rows.clear();
  std::array<bool, qv::kColumnCount> placed{};
  for (int order = 0; order < qv::kColumnCount && RowCount() < qv::kColumnCount; ++order) {
    for (int id = 0; id < qv::kColumnCount; ++id) {
      if (table[static_cast<size_t>(id)].order == order) {
        rows.push_back(id);
        placed[static_cast<size_t>(id)] = true;
      }
    }
  }
  // A settings file may hold an order outside 0-38: such a column comes last rather than going missing.
  for (int id = 0; id < qv::kColumnCount; ++id)
    if (!placed[static_cast<size_t>(id)]) rows.push_back(id);
}

void CColumnOrderModel::Partition() {
  std::stable_partition(rows.begin(), rows.end(), [this](int id) { return shown[static_cast<size_t>(id)]; });
}

void CColumnOrderModel::StoreTo(qv::ColumnTable& table) const {
  for (size_t id = 0; id < table.size(); ++id) table[id].shown = shown[id] ? 1 : 0;
  // The rows are partitioned already: numbering along them puts the shown columns first.
  for (size_t row = 0; row < rows.size(); ++row)
    table[static_cast<size_t>(rows[row])].order = static_cast<int32_t>(row);
}

void CColumnOrderModel::SetSelectedRows(const std::vector<int>& selectedRows) {
  selected.fill(false);
  for (int row : selectedRows)
    if (row >= 0 && row < RowCount()) selected[static_cast<size_t>(ColumnAt(row))] = true;
}

std::vector<int> CColumnOrderModel::SelectedRows() const {
  std::vector<int> out;
  for (int row = 0; row < RowCount(); ++row)
    if (IsSelected(ColumnAt(row))) out.push_back(row);
  return out;
}

int CColumnOrderModel::OrderOfRow(int row) const { return IsShown(ColumnAt(row)) ? row : -1; }

// Gathers the selection just above the row before the first selected one. Example: rows a b c d e
// with c and e selected (rows 2 and 4) give j = 1 and the result a, c, e, b, d. With row 0
// selected, j is 0 and the selection only closes up at the top.
void CColumnOrderModel::Up() {
  const std::vector<int> sel = SelectedRows();
  if (sel.empty()) return;
  const size_t j = sel.front() > 0 ? static_cast<size_t>(sel.front() - 1) : 0;
  std::vector<int> out(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(j));
  for (size_t r = j; r < rows.size(); ++r)
    if (IsSelected(rows[r])) out.push_back(rows[r]);
  for (size_t r = j; r < rows.size(); ++r)
    if (!IsSelected(rows[r])) out.push_back(rows[r]);
  rows = std::move(out);
  Partition();
}

// Moves the row after the last selected one ahead of the whole selection and collects the selected
// rows behind it. Example: rows a b c d e with b and c selected give i = 2 and a, d, b, c, e. With
// the last row selected there is nothing to pass, so the selection only closes up at the bottom.
void CColumnOrderModel::Down() {
  const std::vector<int> sel = SelectedRows();
  if (sel.empty()) return;
  const size_t i = static_cast<size_t>(sel.back());
  std::vector<int> out;
  for (size_t r = 0; r < i; ++r)
    if (!IsSelected(rows[r])) out.push_back(rows[r]);
  if (i + 1 < rows.size()) out.push_back(rows[i + 1]);
  for (size_t r = 0; r <= i; ++r)
    if (IsSelected(rows[r])) out.push_back(rows[r]);
  for (size_t r = i + 2; r < rows.size(); ++r) out.push_back(rows[r]);
  rows = std::move(out);
  Partition();
}

void CColumnOrderModel::Show() {
  for (int id : rows)
    if (IsSelected(id)) shown[static_cast<size_t>(id)] = true;
  Partition();
}

// Because Partition keeps relative order, a newly hidden column becomes the first of the hidden
// group. Show likewise puts a newly shown column at the end of the shown group.
void CColumnOrderModel::Hide() {
  for (int id : rows)
    if (IsSelected(id)) shown[static_cast<size_t>(id)] = false;
  Partition();
}
