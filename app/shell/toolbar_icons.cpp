/*
 * Paints the toolbar and application icons in code. Each icon is a lambda drawing in a 24-unit
 * square, and Draw renders it at 24 and 48 pixels into one QIcon. Small helpers draw shared shapes
 * such as the page, arrow, magnifier, funnel and chart axes. ToolbarIcon picks a drawing by
 * command id and paints it anew on each call.
 */
#include "app/shell/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/session/command_ids.h"

namespace qv {
namespace {

// The logical side of every icon; all coordinates below are in this 0..24 space.
constexpr int kSize = 24;

const QColor kInk(40, 40, 40);
const QColor kPaper(250, 250, 250);
const QColor kBlue(40, 90, 200);
const QColor kGreen(30, 150, 60);
const QColor kRed(210, 40, 40);
const QColor kAmber(230, 150, 20);

// At scale 2 the painter is scaled, so the same coordinates fill a 48-pixel pixmap; the icon then
// holds both sizes and can pick the sharper one.
QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pm(kSize * scale, kSize * scale);
    // A transparent fill leaves only the drawn shapes visible.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
    // Painting must be finished before the pixmap is added to the icon.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// With the default rectangle (right 19, bottom 21), the corner is cut from (15,2) to (19,6), and
// the two lines draw the folded dog-ear.
void Page(QPainter& p, QRectF r = QRectF(5, 2, 14, 19)) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 4, r.top());
  path.lineTo(r.right(), r.top() + 4);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
  p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
}

// The head is two strokes, 4 units back along the unit direction u and 3.5 to either side along
// its normal n. E.g. (10,13)→(21,13) gives u=(1,0) and head ends (17,16.5) and (17,9.5). Clamping
// the length to at least 1 avoids a division by zero when from equals to.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
  p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::max(1.0, std::hypot(d.x(), d.y()));
  const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
  p.drawLine(to, to - 4 * u + 3.5 * n);
  p.drawLine(to, to - 4 * u - 3.5 * n);
}

void Magnifier(QPainter& p, QPointF centre, double radius) {
  p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(QColor(200, 225, 255));
  p.drawEllipse(centre, radius, radius);
  // The handle starts 0.72·radius down the diagonal, near the rim. For centre (10,10) and radius 6
  // it runs from (14.32,14.32) to (19.32,19.32).
  const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
  p.setPen(QPen(kInk, 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(handle, handle + QPointF(5, 5));
}

void Funnel(QPainter& p) {
  QPolygonF f;
  // Six points: a wide top from x 3 to 21, narrowing to a stem between x 10 and 14 that ends at y
  // 20 and 18.
  f << QPointF(3, 4) << QPointF(21, 4) << QPointF(14, 12) << QPointF(14, 20) << QPointF(10, 18)
    << QPointF(10, 12);
  p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(120, 170, 240));
  p.drawPolygon(f);
}

void Chart(QPainter& p) {
  p.setPen(QPen(kInk, 1.4));
  // Only the left and bottom axes, meeting at (3,21).
  p.drawLine(QPointF(3, 3), QPointF(3, 21));
  p.drawLine(QPointF(3, 21), QPointF(21, 21));
}

void Curve(QPainter& p) {
  QPainterPath c;
  c.moveTo(4, 17);
  c.cubicTo(8, 4, 12, 4, 14, 12);
  c.cubicTo(16, 18, 19, 14, 21, 7);
  p.setPen(QPen(kBlue, 2));
  // Without a brush the open path is stroked, not filled.
  p.setBrush(Qt::NoBrush);
  p.drawPath(c);
}

void ListLines(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawRect(QRectF(3, 3, 13, 18));
  // Lines at y 7, 11 and 15 inside the box.
  for (int y = 7; y <= 17; y += 4) p.drawLine(QPointF(5, y), QPointF(14, y));
}

}  // namespace

QIcon ToolbarIcon(int commandId) {
  using namespace qv::cmd;
  switch (commandId) {
    case kFileNew:
      return Draw([](QPainter& p) { Page(p); });
    case kFileOpen:
      return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(240, 200, 90));
        // The folder's back first, then a lighter front flap over it.
        p.drawRect(QRectF(2, 6, 18, 14));
        QPolygonF lid;
        lid << QPointF(5, 10) << QPointF(23, 10) << QPointF(20, 20) << QPointF(2, 20);
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(lid);
      });
    case kFileSaveAs:
      return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kBlue);
        // A rounded blue body with two paper-coloured rectangles, one at the top and one at the
        // bottom.
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.drawRect(QRectF(6, 13, 12, 8));
      });
    case kExport:
      return Draw([](QPainter& p) {
        Page(p, QRectF(3, 2, 13, 19));
        Arrow(p, QPointF(10, 13), QPointF(21, 13), kGreen);
      });
    case kRun:
      return Draw([](QPainter& p) {
        QPolygonF t;
        t << QPointF(6, 3) << QPointF(20, 12) << QPointF(6, 21);
        p.setPen(QPen(kGreen.darker(130), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kGreen);
        p.drawPolygon(t);
      });
    case kStop:
      return Draw([](QPainter& p) {
        p.setPen(QPen(kRed.darker(130), 1.2));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
      });
    case kClear:
      return Draw([](QPainter& p) {
        Page(p);
        p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
        // A red cross drawn over the page.
        p.drawLine(QPointF(8, 9), QPointF(16, 17));
        p.drawLine(QPointF(16, 9), QPointF(8, 17));
      });
    case kFind:
      return Draw([](QPainter& p) { Magnifier(p, QPointF(10, 10), 6); });
    case kFindPrev:
      return Draw([](QPainter& p) {
        Magnifier(p, QPointF(13, 9), 5);
        Arrow(p, QPointF(9, 20), QPointF(2, 20), kBlue);
      });
    case kFindNext:
      return Draw([](QPainter& p) {
        Magnifier(p, QPointF(9, 9), 5);
        Arrow(p, QPointF(14, 20), QPointF(22, 20), kBlue);
      });
    case kDisplayFilterSettings:
      return Draw([](QPainter& p) { Funnel(p); });
    case kDisableDisplayFilters:
      return Draw([](QPainter& p) {
        Funnel(p);
        p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
        // A corner-to-corner slash across the funnel.
        p.drawLine(QPointF(3, 21), QPointF(21, 3));
      });
    case kMessageAutoScroll:
      return Draw([](QPainter& p) {
        ListLines(p);
        Arrow(p, QPointF(19, 6), QPointF(19, 21), kGreen);
      });
    case kShowGraph:
      return Draw([](QPainter& p) {
        Chart(p);
        Curve(p);
      });
    case kShowMeasuringPoints:
      return Draw([](QPainter& p) {
        Chart(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        for (QPointF pt : {QPointF(6, 16), QPointF(9, 10), QPointF(12, 8), QPointF(15, 12), QPointF(18, 9)})
          p.drawEllipse(pt, 1.8, 1.8);
      });
    case kShowPDPackets:
      return Draw([](QPainter& p) {
        Chart(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        // Three bars, 3 units wide, at x 6, 11 and 16.
        for (double x : {6.0, 11.0, 16.0}) p.drawRect(QRectF(x, 6, 3, 13));
      });
    case kGraphAutoScroll:
      return Draw([](QPainter& p) {
        Chart(p);
        Curve(p);
        Arrow(p, QPointF(9, 18), QPointF(21, 18), kGreen);
      });
    case kRecordSettings:
      return Draw([](QPainter& p) {
        p.setPen(QPen(kRed.darker(140), 1.2));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(12, 12), 7, 7);
        // A paper-coloured plus on the red disc.
        p.setPen(QPen(kPaper, 1.6));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(12, 9), QPointF(12, 15));
      });
    case kRecordFileSettings:
      return Draw([](QPainter& p) {
        Page(p, QRectF(3, 2, 14, 19));
        p.setPen(QPen(kRed.darker(140), 1));
        p.setBrush(kRed);
        // The disc at (17,17) with radius 5 overlaps the page's lower-right corner.
        p.drawEllipse(QPointF(17, 17), 5, 5);
      });
    case kAppAbout:
      return Draw([](QPainter& p) {
        p.setPen(QPen(kBlue.darker(130), 1.2));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        // A dot above a rounded bar, white on the blue disc.
        p.drawEllipse(QPointF(12, 7.5), 1.6, 1.6);
        p.drawRoundedRect(QRectF(10.6, 10.5, 2.8, 8), 1, 1);
      });
    default:
      // Unknown ids give a null icon.
      return {};
  }
}

QIcon ApplicationIcon() {
  // A rounded blue body with a yellow bolt polygon, drawn through the same two-size path as the
  // toolbar icons.
  return Draw([](QPainter& p) {
    p.setPen(QPen(kBlue.darker(140), 1.2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 6, 20, 12), 6, 6);
    QPolygonF bolt;
    bolt << QPointF(13, 7) << QPointF(8, 13) << QPointF(11.5, 13) << QPointF(10, 17.5) << QPointF(16, 11)
         << QPointF(12.5, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 60));
    p.drawPolygon(bolt);
  });
}

}  // namespace qv
