/*
 * Shows the field rows of one part of a message in a flat, read-only, single-selection tree with
 * one column per entry in the field-column catalogue. SetPart clears the list, turns the part
 * selector into a bit range, and adds one row per field, reading each column's text through that
 * column's member pointer.
 */
#include "app/views/packet_list_view.h"

#include <QHeaderView>
#include <QList>
#include <algorithm>

#include "core/pd/field_list.h"
#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"

CPDPacketListView::CPDPacketListView(QWidget* parent) : QTreeWidget(parent) {
  // Each column gets the larger of its catalogue width and the header's size hint for its title.
  const auto columns = qv::FieldColumns();
  setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const qv::FieldColumn& c : columns) titles << QString::fromUtf8(c.title);
  setHeaderLabels(titles);
  // The catalogue's widths, widened where the title would be clipped ("Offset [bits]").
  for (int i = 0; i < columnCount(); ++i)
    setColumnWidth(i, std::max(columns[static_cast<size_t>(i)].width, header()->sectionSizeHint(i)));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(false);
  header()->setSectionsMovable(true);
  header()->setStretchLastSection(false);
}

void CPDPacketListView::SetPart(const CCCPacket* packet, uint32_t selector) {
  clear();
  if (packet == nullptr) return;
  // The selector becomes a start bit, a bit count and a flag saying whether the fields come from
  // the reassembled block.
  const qv::PartRange range = qv::PartSelectorRange(*packet, selector);
  const std::vector<qv::FieldRow> rows =
      qv::GetFieldRows(*packet, range.startBit, range.bitCount, range.fromBlock);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const qv::FieldRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    int column = 0;
    for (const qv::FieldColumn& c : qv::FieldColumns())
      item->setText(column++, QString::fromStdString(row.*c.text));
    items.append(item);
  }
  // All rows are added in one call rather than one at a time.
  addTopLevelItems(items);
}
