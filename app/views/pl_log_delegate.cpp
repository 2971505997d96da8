/*
 * Paints each list cell by hand from CPLLogModel's row data: the row background, the cell text
 * fitted to the column width by FitText, a green band behind the column the packet's find hit
 * names, and each exact occurrence of the search text in red on green. SetFindCriteria keeps a
 * pointer to the criteria and a copy of its filter text. FindHit caches one packet's match so the
 * cells of a row share it, so Invalidate must be called whenever rows or criteria change.
 */
#include "app/views/pl_log_delegate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>

#include "app/views/pl_log_model.h"
#include "core/tools/find_criteria.h"

namespace qv {

// Example: width 100, slack 12 and a 9-pixel "..." leave room 79; with 8-pixel characters the
// search keeps 9 characters (72 px), since 10 would take 80. hi starts one below the copy's
// length, so the kept prefix is shorter than the copy unless the copy has a single character,
// which comes back whole followed by "...".
QString FitText(const QFontMetrics& metrics, const QString& text, int width, int slack) {
  if (text.isEmpty() || metrics.horizontalAdvance(text) + slack <= width) return text;
  static const QString kDots = QStringLiteral("...");
  // The working copy is bounded as the list's text buffer is.
  const QString work = text.left(269);
  const int room = width - slack - metrics.horizontalAdvance(kDots);
  // The longest prefix that fits, at least one character (prefix widths grow with their length).
  qsizetype lo = 1, hi = work.size() - 1;
  qsizetype keep = 1;
  while (lo <= hi) {
    const qsizetype mid = (lo + hi) / 2;
    if (metrics.horizontalAdvance(work.left(mid)) <= room) {
      keep = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return work.left(keep) + kDots;
}

}  // namespace qv

CPLLogDelegate::CPLLogDelegate(const CPLLogModel& model, const QHeaderView& header, QObject* parent)
    : QStyledItemDelegate(parent), model(model), header(header) {}

void CPLLogDelegate::SetFindCriteria(const CFindCriteria* c) {
  criteria = c;
  searchText = c != nullptr ? QString::fromStdString(c->GetFilterText()) : QString();
  Invalidate();
}

// Returns the column id the criteria match in the packet, or -1. The value is reused while the
// same pointer is asked again, so a changed match for the same pointer needs Invalidate first.
int CPLLogDelegate::FindHit(const CCCPacket* p) const {
  if (criteria == nullptr || p == nullptr) return -1;
  // Cells of a row are painted one after the other: one entry saves re-matching per cell.
  if (p != cachedPacket) {
    cachedPacket = p;
    cachedHit = criteria->MatchFind(p);
  }
  return cachedHit;
}

QSize CPLLogDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Rows have a fixed height; the hint never renders text.
  return QSize(50, option.fontMetrics.height() + 4);
}

// The background is filled before the packet is fetched, so a row without a packet still shows its
// row colour; every return path restores the painter state saved here.
void CPLLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  const int row = index.row();
  const int listColumn = index.column();
  const QRect cell = option.rect;
  const bool selected = (option.state & QStyle::State_Selected) != 0;

  painter->save();
  painter->fillRect(cell, model.Background(row, selected));
  const CCCPacket* p = model.PacketAt(row);
  if (p == nullptr) {
    painter->restore();
    return;
  }
  const QColor textColor = model.TextColor(row, option.palette.color(QPalette::Text));
  // The first column is judged by visual index, so the smaller slack and inset follow a column the
  // user has dragged to the front.
  const bool first = header.visualIndex(listColumn) == 0;
  const int slack = first ? kFirstCellSlack : kCellSlack;
  const int inset = first ? 2 : 6;
  const QFontMetrics& fm = option.fontMetrics;
  const QString text = qv::FitText(fm, model.CellText(row, listColumn), cell.width(), slack);
  const QRect textRect = cell.adjusted(inset, 0, -inset, 0);
  painter->setFont(option.font);
  painter->setClipRect(cell);

  // The green band spans only the fitted text's width, starting at the text inset.
  const int hit = FindHit(p);
  const std::vector<int>& columns = model.Columns();
  if (hit >= 0 && listColumn < static_cast<int>(columns.size()) &&
      columns[static_cast<size_t>(listColumn)] == hit)
    painter->fillRect(QRect(textRect.left(), cell.top(), fm.horizontalAdvance(text), cell.height()),
                      QColor(0, 255, 0));

  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  // Matches are looked for in the fitted text, so an occurrence cut off by "..." is not
  // highlighted. Returning here for an empty search text also keeps the loop below from running
  // with a step of zero.
  if (searchText.isEmpty() || !text.contains(searchText)) {
    painter->setPen(textColor);
    painter->drawText(textRect, flags, text);
    painter->restore();
    return;
  }
  // Occurrences of the search text (exact, case-sensitive) in red on green, the rest in the row colours.
  int x = textRect.left();
  qsizetype from = 0;
  while (from < text.size()) {
    qsizetype at = text.indexOf(searchText, from);
    const qsizetype plainEnd = at < 0 ? text.size() : at;
    if (plainEnd > from) {
      const QString part = text.mid(from, plainEnd - from);
      const int w = fm.horizontalAdvance(part);
      painter->setPen(textColor);
      painter->drawText(QRect(x, textRect.top(), w + 1, textRect.height()), flags, part);
      x += w;
    }
    if (at < 0) break;
    const QString part = text.mid(at, searchText.size());
    const int w = fm.horizontalAdvance(part);
    const QRect r(x, textRect.top(), w, textRect.height());
    painter->fillRect(r, QColor(0, 255, 0));
    painter->setPen(QColor(255, 0, 0));
    painter->drawText(r.adjusted(0, 0, 1, 0), flags, part);
    x += w;
    from = at + searchText.size();
  }
  painter->restore();
}
