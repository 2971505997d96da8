#pragma once
// CPDPacketListView: the field rows of one part of a message — offset, length, name, value, description,
// hex and ASCII of every field that begins in the part's bit range.
//
// Threads: UI thread only; the rows are copies, no packet pointer is kept.
#include <QTreeWidget>
#include <cstdint>

struct CCCPacket;

class CPDPacketListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CPDPacketListView(QWidget* parent = nullptr);

  // Refills the rows for this part of the message; null empties the list.
  void SetPart(const CCCPacket* packet, uint32_t selector);
};
