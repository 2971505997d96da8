#pragma once
// CPLLogDelegate: draws one cell of the message list — the row's background and text colours, the text
// fitted to the cell with "...", the find hit's column backed in green and every occurrence of the search
// text in red on green.
//
// Threads: UI thread only.
#include <QStyledItemDelegate>
#include <string>

class CPLLogModel;
class CFindCriteria;
class QHeaderView;
struct CCCPacket;

namespace qv {
// The text as drawn in `width` pixels with `slack` to spare: whole when it fits, otherwise cut from its end
// and followed by "..." (at least one character is kept).
QString FitText(const QFontMetrics& metrics, const QString& text, int width, int slack);
}  // namespace qv

class CPLLogDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  CPLLogDelegate(const CPLLogModel& model, const QHeaderView& header, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The criteria whose hits are highlighted (not owned; must outlive the delegate or be reset).
  void SetFindCriteria(const CFindCriteria* criteria);
  // Forgets the cached find hit (rows changed or a new paint starts).
  void Invalidate() const { cachedPacket = nullptr; }
  // Room a cell keeps beside its text when the text is fitted (the first visual column keeps less).
  static constexpr int kCellSlack = 12;
  static constexpr int kFirstCellSlack = 4;

 private:
  int FindHit(const CCCPacket* p) const;

  const CPLLogModel& model;
  const QHeaderView& header;
  const CFindCriteria* criteria = nullptr;
  QString searchText;
  mutable const CCCPacket* cachedPacket = nullptr;
  mutable int cachedHit = -1;
};
