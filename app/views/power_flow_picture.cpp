/*
 * Draws the control strip's power-flow picture and its button icons. paintEvent lays out a plug
 * and a receptacle joined by a cable, then marks the flow above them: an arrow pointing right for
 * forward, pointing left for reverse, or a lightning mark for idle. SetPicture stores the state
 * and repaints only when it changes. ButtonImage paints the Run, Pause and Clear icons onto a
 * transparent 48 × 48 pixmap and reads no widget state.
 */
#include "app/views/power_flow_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

CPowerFlowPicture::CPowerFlowPicture(QWidget* parent) : QWidget(parent) {
  // Not opaque, so the background shows through whenever paintEvent returns early for kNone or a
  // tiny area.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CPowerFlowPicture::SetPicture(qv::FlowPicture p) {
  // An unchanged picture skips the repaint.
  if (p == picture) return;
  picture = p;
  update();
}

namespace {

// A Type-C connector end seen from the side: a rounded shell with the cable leaving it.
void DrawConnector(QPainter& painter, const QRectF& r, bool plug) {
  painter.setPen(QPen(QColor(60, 60, 60), 1.5));
  painter.setBrush(plug ? QColor(90, 90, 100) : QColor(170, 170, 180));
  painter.drawRoundedRect(r, r.height() * 0.25, r.height() * 0.25);
  painter.setBrush(QColor(230, 230, 235));
  // The inset leaves a tongue 60% of the shell's width and 30% of its height.
  const QRectF tongue = r.adjusted(r.width() * 0.2, r.height() * 0.35, -r.width() * 0.2, -r.height() * 0.35);
  painter.drawRoundedRect(tongue, tongue.height() * 0.5, tongue.height() * 0.5);
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to, const QColor& colour, qreal thickness) {
  // The head's length is 2.2 × the thickness and its half-height is 0.8 × that length. For
  // example, thickness 6 gives a 13.2 px head flaring to ±10.56 px.
  const qreal dir = to.x() > from.x() ? 1 : -1;
  const qreal head = thickness * 2.2;
  QPainterPath path;
  // The outline runs along the shaft's top edge to the head's base, flares out to the tip, and
  // returns along the bottom edge.
  path.moveTo(from.x(), from.y() - thickness / 2);
  path.lineTo(to.x() - dir * head, to.y() - thickness / 2);
  path.lineTo(to.x() - dir * head, to.y() - head * 0.8);
  path.lineTo(to.x(), to.y());
  path.lineTo(to.x() - dir * head, to.y() + head * 0.8);
  path.lineTo(to.x() - dir * head, to.y() + thickness / 2);
  path.lineTo(from.x(), from.y() + thickness / 2);
  path.closeSubpath();
  painter.setPen(QPen(colour.darker(140), 1));
  painter.setBrush(colour);
  painter.drawPath(path);
}

}  // namespace

void CPowerFlowPicture::paintEvent(QPaintEvent*) {
  if (picture == qv::FlowPicture::kNone) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
  // After the 2 px inset, an area under 8 px in either direction draws nothing.
  if (area.width() < 8 || area.height() < 8) return;
  const qreal h = area.height();
  const qreal connW = area.width() * 0.22;
  const qreal connH = h * 0.42;
  const qreal midY = area.top() + h * 0.62;
  const QRectF plug(area.left(), midY - connH / 2, connW, connH);
  const QRectF receptacle(area.right() - connW, midY - connH / 2, connW, connH);
  // The cable between plug and receptacle.
  painter.setPen(QPen(QColor(40, 40, 40), qMax<qreal>(2, connH * 0.18), Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(plug.right(), midY), QPointF(receptacle.left(), midY));
  DrawConnector(painter, plug, true);
  DrawConnector(painter, receptacle, false);

  const qreal arrowY = area.top() + h * 0.18;
  // At least 3 px, so the arrow stays visible in a short widget.
  const qreal thickness = qMax<qreal>(3, h * 0.12);
  // The arrow runs between the connectors' centres, 18% down the area.
  const QPointF left(area.left() + connW * 0.5, arrowY);
  const QPointF right(area.right() - connW * 0.5, arrowY);
  switch (picture) {
    case qv::FlowPicture::kForward:
      DrawArrow(painter, left, right, QColor(255, 140, 0), thickness);
      break;
    case qv::FlowPicture::kReverse:
      DrawArrow(painter, right, left, QColor(220, 40, 40), thickness);
      break;
    case qv::FlowPicture::kIdle: {
      // VBUS present, no current: a lightning mark over the cable.
      const qreal cx = area.center().x();
      // The bolt spans arrowY ± s, that is 22% of the height either way.
      const qreal s = h * 0.22;
      QPainterPath bolt;
      bolt.moveTo(cx + s * 0.2, arrowY - s);
      bolt.lineTo(cx - s * 0.5, arrowY + s * 0.15);
      bolt.lineTo(cx, arrowY + s * 0.15);
      bolt.lineTo(cx - s * 0.2, arrowY + s);
      bolt.lineTo(cx + s * 0.5, arrowY - s * 0.15);
      bolt.lineTo(cx, arrowY - s * 0.15);
      bolt.closeSubpath();
      painter.setPen(QPen(QColor(150, 120, 0), 1));
      painter.setBrush(QColor(255, 215, 0));
      painter.drawPath(bolt);
      break;
    }
    case qv::FlowPicture::kNone:
      break;
  }
}

// Any id other than the three listed returns the pixmap still transparent.
QPixmap CPowerFlowPicture::ButtonImage(int controlId) {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (controlId) {
    case qv::kIdcRun: {
      QPainterPath path;
      path.moveTo(14, 8);
      path.lineTo(40, 24);
      path.lineTo(14, 40);
      path.closeSubpath();
      painter.setPen(QPen(QColor(0, 110, 0), 2));
      painter.setBrush(QColor(40, 180, 60));
      painter.drawPath(path);
      break;
    }
    case qv::kIdcPause:
      painter.setPen(QPen(QColor(0, 40, 120), 2));
      painter.setBrush(QColor(50, 100, 220));
      painter.drawRoundedRect(QRectF(11, 8, 10, 32), 2, 2);
      painter.drawRoundedRect(QRectF(27, 8, 10, 32), 2, 2);
      break;
    case qv::kIdcClear: {
      painter.setPen(QPen(QColor(90, 90, 90), 2));
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(10, 6, 26, 34));
      painter.setPen(QPen(QColor(160, 160, 160), 1.5));
      // Five grey lines at y = 13, 18, 23, 28 and 33 stand for text on the page.
      for (int y = 13; y <= 33; y += 5) painter.drawLine(QPointF(14, y), QPointF(32, y));
      painter.setPen(QPen(QColor(210, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(24, 24), QPointF(42, 42));
      painter.drawLine(QPointF(42, 24), QPointF(24, 42));
      break;
    }
    default:
      break;
  }
  return pixmap;
}
