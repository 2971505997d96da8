/*
 * Shows the parts of one message as a tree whose items store each part's selector under
 * Qt::UserRole. SetPacket rebuilds the tree only when the message pointer changes and picks the
 * initial part. Both SetPacket and a change of the current item end in one partSelected signal
 * with the packet and selector, and the building flag suppresses the item signals raised while the
 * tree is rebuilt.
 */
#include "app/views/packet_tree_view.h"

#include <QHeaderView>
#include <vector>

#include "core/pd/packet_parts.h"

namespace {

// Recursive: items without a parent item become top-level items of the tree, and a part's children
// are added before its expanded state is set.
void AddParts(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<qv::PacketPart>& parts) {
  for (const qv::PacketPart& part : parts) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(part.text));
    item->setData(0, Qt::UserRole, QVariant::fromValue<uint>(part.selector));
    AddParts(item, tree, part.children);
    item->setExpanded(part.expanded);
  }
}

// Depth-first, parent before children; returns the first item whose stored selector matches.
QTreeWidgetItem* FindIn(QTreeWidgetItem* item, uint32_t selector) {
  if (item->data(0, Qt::UserRole).toUInt() == selector) return item;
  for (int i = 0; i < item->childCount(); ++i)
    if (QTreeWidgetItem* hit = FindIn(item->child(i), selector)) return hit;
  return nullptr;
}

}  // namespace

CPDPacketTreeView::CPDPacketTreeView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
}

QTreeWidgetItem* CPDPacketTreeView::FindPart(uint32_t partSelector) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (QTreeWidgetItem* hit = FindIn(topLevelItem(i), partSelector)) return hit;
  return nullptr;
}

// clear() and setCurrentItem() fire currentItemChanged; while building is set those signals are
// ignored, so exactly one partSelected goes out at the end. With no initial part, or none found,
// the selector stays 0.
void CPDPacketTreeView::SetPacket(const CCCPacket* p) {
  if (p == packet) {
    // The field list rebuilds on every update, the tree only when the message changes.
    emit partSelected(packet, selector);
    return;
  }
  building = true;
  clear();
  selector = 0;
  packet = p;
  if (p != nullptr) {
    AddParts(nullptr, this, qv::BuildPacketParts(*p));
    const uint32_t initial = qv::InitialPartSelector(*p);
    if (QTreeWidgetItem* item = initial != 0 ? FindPart(initial) : nullptr) {
      setCurrentItem(item);
      selector = initial;
      scrollToItem(item);
    }
  }
  building = false;
  emit partSelected(packet, selector);
}

// Without a current item the selector published is 0.
void CPDPacketTreeView::OnCurrentItemChanged(QTreeWidgetItem* current) {
  if (building) return;
  selector = current != nullptr ? current->data(0, Qt::UserRole).toUInt() : 0;
  emit partSelected(packet, selector);
}
