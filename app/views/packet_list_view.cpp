#include "app/views/packet_list_view.h"

#include <QHeaderView>
#include <QList>

#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"

CPDPacketListView::CPDPacketListView(QWidget* parent) : QTreeWidget(parent) {
  static const struct {
    const char* title;
    int width;
  } kColumns[] = {{"Offset [bits]", 50}, {"Length [bits]", 50}, {"Field name", 200}, {"Value", 200},
                  {"Description", 300},  {"HEX", 100},          {"ASCII", 100}};
  setColumnCount(7);
  QStringList titles;
  for (const auto& c : kColumns) titles << QString::fromUtf8(c.title);
  setHeaderLabels(titles);
  for (int i = 0; i < 7; ++i) setColumnWidth(i, kColumns[i].width);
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
  const qv::PartRange range = qv::PartSelectorRange(*packet, selector);
  const std::vector<qv::FieldRow> rows =
      qv::GetFieldRows(*packet, range.startBit, range.bitCount, range.fromBlock);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const qv::FieldRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    const std::string* texts[] = {&row.offset,      &row.length, &row.name, &row.value,
                                  &row.description, &row.hex,    &row.ascii};
    for (int i = 0; i < 7; ++i) item->setText(i, QString::fromStdString(*texts[i]));
    items.append(item);
  }
  addTopLevelItems(items);
}
