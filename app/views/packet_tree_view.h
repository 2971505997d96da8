#pragma once
// CPDPacketTreeView: the parts of the selected message (packet, header, extended header and data, data
// objects, the reassembled block). Selecting a part publishes its selector for the field list.
//
// Threads: UI thread only. Holds a non-owning packet pointer: the owner sets null before the store clears.
#include <QTreeWidget>
#include <cstdint>

struct CCCPacket;

class CPDPacketTreeView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CPDPacketTreeView(QWidget* parent = nullptr);

  // Rebuilds the tree when the message changes; with the same message only republishes the selected part.
  void SetPacket(const CCCPacket* packet);
  const CCCPacket* Packet() const { return packet; }
  uint32_t PartSelector() const { return selector; }
  // The item carrying this selector, or null.
  QTreeWidgetItem* FindPart(uint32_t partSelector) const;

 signals:
  void partSelected(const CCCPacket* packet, uint32_t selector);

 private:
  void OnCurrentItemChanged(QTreeWidgetItem* current);

  const CCCPacket* packet = nullptr;
  uint32_t selector = 0;
  bool building = false;
};
