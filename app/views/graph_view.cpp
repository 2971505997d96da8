/*
 * Hosts the graph pane: a widget that forwards sizes, mouse, wheel, key, button and menu input to
 * a qv::CGraphModel and paints the list of drawing operations the model puts into a scene. Calls
 * that read the document take the store's recursive lock through LockStore or a local guard and
 * drop it before repainting or emitting signals. The fitted flag is set on Attach and cleared by
 * any navigation, so until then a resize refits the picture. CGraphButton draws the model's switch
 * buttons, and CDockableGraph wraps one view in a dock pane.
 */
#include "app/views/graph_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

#include "app/dialogs/font_settings.h"
#include "core/capture/pl_doc.h"
#include "core/settings/app_settings.h"

namespace {

// Builds a QColor from a packed colour by reading its red, green and blue channels with the qv
// helpers; alpha stays opaque.
QColor Q(uint32_t c) { return QColor(qv::ColorRed(c), qv::ColorGreen(c), qv::ColorBlue(c)); }

}  // namespace

// ---- buttons --------------------------------------------------------------------------------------------

CGraphButton::CGraphButton(int buttonId, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), id(buttonId) {
  setFocusPolicy(Qt::NoFocus);
}

void CGraphButton::SetLook(bool isOn, bool isCompact, const QString& text, uint32_t c) {
  // The look is set again from UpdateButtons on every layout, and a paint of the view runs a
  // layout, so returning early when nothing changed keeps each graph paint from scheduling a
  // repaint of every button.
  if (on == isOn && compact == isCompact && label == text && color == c) return;
  on = isOn, compact = isCompact, label = text, color = c;
  update();
}

// A dark face with the model's label (and the series colour for series buttons), dimmed when the switch is
// off; the compact variant uses a smaller type.
void CGraphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  const bool down = isDown();
  // A pressed button takes precedence over the on/off state; when off, the face is a light grey
  // that sets it apart from the dark face used when on.
  p.fillRect(r, down ? QColor(90, 90, 110) : on ? QColor(60, 60, 66) : QColor(170, 170, 170));
  p.setPen(on ? QColor(140, 140, 150) : QColor(120, 120, 120));
  p.drawRect(r);
  QFont f = font();
  f.setPixelSize(compact ? 10 : 13);
  f.setBold(on);
  p.setFont(f);
  QRect text = r.adjusted(3, 0, -3, 0);
  // Series buttons carry a real colour, while kNoSeriesColor marks a plain switch that gets no
  // swatch and keeps the full text width.
  if (color != qv::kNoSeriesColor) {
    // A swatch of the series' colour in front of its name.
    const int sw = compact ? 10 : 16;
    // The swatch is 4 pixels tall and centred on the button's middle; at full size it is 16 wide,
    // so the text box starts 16 + 4 = 20 pixels further right (10 + 4 = 14 in the compact
    // variant).
    p.fillRect(QRect(text.left(), r.center().y() - 2, sw, 4), on ? Q(color) : QColor(130, 130, 130));
    text.setLeft(text.left() + sw + 4);
  }
  p.setPen(on ? QColor(235, 235, 235) : QColor(90, 90, 90));
  p.drawText(text, Qt::AlignCenter, label);
}

// ---- view -----------------------------------------------------------------------------------------------

static qv::GraphAppearance LoadLook(qv::SettingsBackend* profile) {
  // Without a profile the appearance keeps its default-constructed values.
  qv::GraphAppearance a;
  if (profile != nullptr) a.Load(*profile);
  return a;
}

// The model is built from the loaded appearance before the body runs, so the measuring-point and
// PD-band switches from the settings are applied on top of it. Each slot of the fixed button array
// takes the entry with the same index from the model's button table, and its click reaches
// OnButton with that entry's id captured by value. The final DoLayout places the buttons.
CGraphView::CGraphView(qv::AppSettings& s, qv::SettingsBackend* p, QWidget* parent)
    : QWidget(parent), settings(s), profile(p), model(LoadLook(p)) {
  setObjectName(QStringLiteral("GraphView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  font = qv::LogFontToQFont(settings.graphFont);
  model.SetMeasuringPoints(settings.graphShowPlots);
  model.SetPdBandShown(settings.graphShowPDPackets);
  // Window texts are the captions of the button table.
  const auto list = model.Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const int id = list[i].id;
    buttons[i] = new CGraphButton(id, QString::fromLatin1(list[i].caption), this);
    connect(buttons[i], &QPushButton::clicked, this, [this, id] { OnButton(id); });
  }
  DoLayout();
}

// Only the three area switches are written back: the current appearance is copied, its enable
// flags are replaced by the model's live area state, and SaveAreaSwitches stores them. With no
// profile nothing is saved.
CGraphView::~CGraphView() {
  if (profile == nullptr) return;
  qv::GraphAppearance switches = model.Look();
  switches.enableGraphVoltage = model.AreaOn()[qv::kAreaVoltage];
  switches.enableGraphCurrent = model.AreaOn()[qv::kAreaCurrent];
  switches.enableGraphWattage = model.AreaOn()[qv::kAreaWattage];
  switches.SaveAreaSwitches(*profile);
}

// Linear search by id; returns null when no button has it. DoLayout and UpdateButtons use the
// result without a null check, so every id in the model's table needs a button.
CGraphButton* CGraphView::Button(int id) const {
  for (CGraphButton* b : buttons)
    if (b->Id() == id) return b;
  return nullptr;
}

// The selected packet belongs to the previous document, so it is dropped before the model sees the
// new store. Attaching is done under the store lock, and fitted is set so later resizes refit
// until the user navigates.
void CGraphView::Attach(CPLDoc* d) {
  doc = d;
  selected = nullptr;
  DoLayout();
  if (doc == nullptr) {
    model.Attach(nullptr, settings.vbusCurrDirReverse);
  } else {
    std::lock_guard<std::recursive_mutex> guard(doc->store.Lock());
    model.Attach(&doc->store, settings.vbusCurrDirReverse);
  }
  fitted = true;
  UpdateButtons();
  update();
}

// The two display switches are plain settings and are applied without a lock; only the range
// refresh reads the store.
void CGraphView::Refresh() {
  model.SetMeasuringPoints(settings.graphShowPlots);
  model.SetPdBandShown(settings.graphShowPDPackets);
  if (doc != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(doc->store.Lock());
    model.SetReverseCurrent(settings.vbusCurrDirReverse);
    model.RefreshRanges();
  }
  update();
}

// Only current and wattage depend on the direction, so only those areas are refitted, and only
// when they are switched on. Voltage keeps its scale.
void CGraphView::CurrentDirectionChanged() {
  if (doc != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(doc->store.Lock());
    model.SetReverseCurrent(settings.vbusCurrDirReverse);
    model.RefreshRanges();
    for (int a : {qv::kAreaCurrent, qv::kAreaWattage})
      if (model.AreaOn()[static_cast<size_t>(a)]) model.FitArea(a);
  }
  update();
}

// The inner scope releases the store lock before the repaint is queued.
void CGraphView::AutoScrollStep() {
  if (doc == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> guard(doc->store.Lock());
    model.AutoScrollStep();
  }
  update();
}

// A jump counts as navigation: Untouch stops later resizes from refitting away from the new
// centre.
void CGraphView::CentreOn(int64_t t) {
  model.CentreOn(t);
  Untouch();
  update();
}

void CGraphView::ShiftTimes(int64_t shift) {
  // The document noted the new origin (it is saved with the markers) when it was set.
  model.ShiftTimes(shift);
  update();
}

void CGraphView::SetGraphFont(const QFont& f) {
  font = f;
  DoLayout();
  update();
}

// The same pointer causes no repaint; a different one, including null, redraws the highlight.
void CGraphView::SetSelectedPacket(const CCCPacket* packet) {
  if (selected == packet) return;
  selected = packet;
  update();
}

// pixelSize() is -1 for fonts set in points, so the metrics' height is used for those.
static int FontHeightOf(const QFont& f) {
  return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
}

int CGraphView::HeightForPlot(int plotHeight) const {
  return qv::CGraphModel::WidgetHeightForPlot(plotHeight, FontHeightOf(font));
}

// The text measurer captures a copy of the metrics and converts each std::string to QString before
// measuring. Button geometry is applied only when Layout reports a change, but the button looks
// are refreshed on every call.
void CGraphView::DoLayout() {
  const QFontMetrics fm(font);
  model.SetTextMetrics(fm.height(), [fm](const std::string& text) {
    return fm.horizontalAdvance(QString::fromStdString(text));
  });
  if (model.Layout(width(), height(), FontHeightOf(font))) {
    for (const qv::GraphButton& b : model.Buttons()) Button(b.id)->setGeometry(b.x, b.y, b.w, b.h);
  }
  UpdateButtons();
}

// Each call sets the visibility and look of every button in the model's table; SetLook itself
// skips buttons whose look has not changed.
void CGraphView::UpdateButtons() {
  const bool compact = model.Compact();
  for (const qv::GraphButton& g : model.Buttons()) {
    CGraphButton* b = Button(g.id);
    b->setVisible(g.visible);
    b->SetLook(g.on, compact, QString::fromUtf8(g.label), qv::SeriesColor(model.Look(), g.series));
  }
}

// Refitting needs both an unnavigated view and a document; it reads the store, so it is done under
// its lock.
void CGraphView::resizeEvent(QResizeEvent*) {
  DoLayout();
  if (fitted && doc != nullptr) {
    // Until the user navigates, the picture follows the pane's size.
    std::lock_guard<std::recursive_mutex> guard(doc->store.Lock());
    model.FitAll();
    model.FitOnAreas();
  }
}

// With WA_OpaquePaintEvent Qt does not clear the widget, so the first fill with the graph colour
// is required. The operations are then replayed in scene order, and a clip operation stays in
// force until the next kNoClip.
void CGraphView::paintEvent(QPaintEvent*) {
  DoLayout();
  {
    // The scene is a copy of what this paint needs: the decode pass waits no longer than that.
    const auto guard = LockStore();
    // The selection highlight is asked for only while a document is attached.
    model.BuildScene(scene, doc != nullptr ? selected : nullptr);
  }
  QPainter p(this);
  p.fillRect(rect(), Q(model.Look().colorGraph));
  p.setFont(font);
  const QFontMetrics fm(font);
  std::vector<QLine> lines;
  for (const qv::GraphOp& op : scene.ops) {
    switch (op.kind) {
      case qv::GraphOp::kFill:
        p.fillRect(op.x, op.y, op.w, op.h, Q(op.color));
        break;
      case qv::GraphOp::kLines: {
        // One vector is reused for every line batch, cleared and refilled from the operation's run
        // of segments.
        lines.clear();
        lines.reserve(op.count);
        // Each drawing operation covers the half-open index range [first, first + count) of the
        // scene's segment or point array.
        for (size_t i = op.first; i < op.first + op.count; ++i) {
          const qv::GraphSegment& s = scene.segments[i];
          lines.emplace_back(s.x1, s.y1, s.x2, s.y2);
        }
        p.setPen(QPen(Q(op.color), op.width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
        break;
      }
      case qv::GraphOp::kCircles:
      case qv::GraphOp::kSquares: {
        const bool circles = op.kind == qv::GraphOp::kCircles;
        p.setPen(QPen(Q(op.color), op.width));
        p.setBrush(Qt::NoBrush);
        for (size_t i = op.first; i < op.first + op.count; ++i) {
          const qv::GraphPoint& pt = scene.points[i];
          // Circles are 4×4 boxes and squares 6×6 boxes, both centred on the point.
          if (circles)
            p.drawEllipse(pt.x - 2, pt.y - 2, 4, 4);
          else
            p.drawRect(pt.x - 3, pt.y - 3, 6, 6);
        }
        break;
      }
      case qv::GraphOp::kText: {
        const QString text = QString::fromStdString(op.text);
        // TextRect turns the anchor and alignment into a box from the text's advance, height and
        // ascent. A negative bg means no background, and any other value is a packed colour.
        const qv::GraphRect r =
            qv::TextRect(op.x, op.y, op.align, fm.horizontalAdvance(text), fm.height(), fm.ascent());
        const int x = r.x, top = r.y, w = r.w, h = r.h;
        if (op.bg >= 0) p.fillRect(x, top, w, h, Q(static_cast<uint32_t>(op.bg)));
        p.setPen(Q(op.color));
        // drawText takes a baseline, so the ascent is added to the box's top.
        p.drawText(x, top + fm.ascent(), text);
        break;
      }
      case qv::GraphOp::kClip:
        p.setClipRect(op.x, op.y, op.w, op.h);
        break;
      case qv::GraphOp::kNoClip:
        p.setClipping(false);
        break;
    }
  }
}

// ---- input ----------------------------------------------------------------------------------------------

std::unique_lock<std::recursive_mutex> CGraphView::LockStore() const {
  // A default-constructed unique_lock owns no mutex, so callers can hold the result the same way
  // whether or not a document is attached.
  if (doc == nullptr) return {};
  return std::unique_lock<std::recursive_mutex>(doc->store.Lock());
}

// The document is flagged and modified() is emitted only when the model reports that its markers
// changed since the last call.
void CGraphView::MarkersTouched() {
  if (!model.TakeMarkersChanged()) return;
  if (doc != nullptr) doc->NoteMarkersChanged();
  emit modified();
}

// With the left button, a marker under the pointer (highlighted O or X) is dragged; anywhere else
// the press starts a pan. A right press starts a rubber band and records its position, so the
// release can tell a click from a drag. A middle press fits everything under the store lock.
void CGraphView::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  setFocus();
  if (e->button() == Qt::LeftButton) {
    leftDown = true;
    draggingMarker = model.HighlightO() || model.HighlightX();
    if (!draggingMarker) model.BeginDrag(pos.x(), pos.y());
    setCursor(draggingMarker ? Qt::SizeHorCursor : Qt::SizeAllCursor);
  } else if (e->button() == Qt::RightButton) {
    rightDown = true;
    wheelZoomed = false;
    rightPress = pos;
    model.BeginRubberBand(pos.x(), pos.y());
    setCursor(Qt::CrossCursor);
  } else if (e->button() == Qt::MiddleButton) {
    {
      const auto guard = LockStore();
      model.FitAll();
    }
    update();
  }
}

// The pointer position is passed on with every move. While the right button is held only a repaint
// is needed, to draw the rubber band. Otherwise the view repaints when the highlight changes or
// while the cursor line is shown, since that line follows the pointer.
void CGraphView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  model.PointerAt(pos.x(), pos.y());
  if (leftDown) {
    if (draggingMarker) {
      model.DragMarker(pos.x());
      MarkersTouched();
    } else {
      model.DragTo(pos.x(), pos.y());
      Untouch();
    }
    update();
    return;
  }
  if (rightDown) {
    update();
    return;
  }
  if (model.UpdateHighlight(pos.x()) || model.CursorShown()) update();
}

// A right release after a wheel zoom only hides the band. A release at exactly the press point
// opens the context menu, with a repaint queued first so the band is gone. Any other release zooms
// to the band, and only a zoom that happened counts as navigation.
void CGraphView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    leftDown = draggingMarker = false;
    setCursor(Qt::ArrowCursor);
  } else if (e->button() == Qt::RightButton && rightDown) {
    rightDown = false;
    model.EndRubberBand();
    setCursor(Qt::ArrowCursor);
    if (wheelZoomed) {
      update();
      return;
    }
    if (pos == rightPress) {
      update();
      QMenu menu(this);
      FillContextMenu(menu);
      QAction* chosen = menu.exec(mapToGlobal(pos));
      if (chosen != nullptr) RunMenuCommand(chosen->data().toInt());
      return;
    }
    if (model.RubberBandZoom(rightPress.x(), rightPress.y(), pos.x(), pos.y())) Untouch();
    update();
  }
}

// An empty result means the click did nothing. A value counts as navigation, and only a
// non-negative value is a store index passed on to the list. The signal is emitted after the lock
// is released.
void CGraphView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  std::optional<int64_t> index;
  {
    const auto guard = LockStore();
    index = model.DoubleClickAt(pos.x(), pos.y());
  }
  if (!index) return;
  Untouch();
  update();
  if (*index >= 0) emit messageChosen(*index);
}

// A wheel event without vertical movement is ignored. With the right button held the wheel zooms,
// and wheelZoomed keeps the coming release from opening the menu or zooming to the band. With Ctrl
// it zooms around the pointer's x; otherwise it scrolls through time.
void CGraphView::wheelEvent(QWheelEvent* e) {
  const bool up = e->angleDelta().y() > 0;
  if (e->angleDelta().y() == 0) return;
  if (e->buttons() & Qt::RightButton) {
    wheelZoomed = true;
    model.EndRubberBand();
    up ? model.ZoomIn() : model.ZoomOut();
  } else if (e->modifiers() & Qt::ControlModifier) {
    model.ZoomAt(static_cast<int>(e->position().x()), up);
  } else {
    up ? model.ScrollForward() : model.ScrollBack();
  }
  Untouch();
  update();
}

// Keys missing from the table go to QWidget's handler, which passes them on; mapped keys reach the
// model under the store lock and count as navigation.
void CGraphView::keyPressEvent(QKeyEvent* e) {
  static constexpr std::pair<int, qv::GraphKey> kKeys[] = {
      {Qt::Key_PageUp, qv::GraphKey::kPageUp}, {Qt::Key_PageDown, qv::GraphKey::kPageDown},
      {Qt::Key_Home, qv::GraphKey::kHome},     {Qt::Key_Left, qv::GraphKey::kLeft},
      {Qt::Key_Right, qv::GraphKey::kRight},   {Qt::Key_Up, qv::GraphKey::kUp},
      {Qt::Key_Down, qv::GraphKey::kDown},
  };
  const auto* key =
      std::find_if(std::begin(kKeys), std::end(kKeys), [e](const auto& k) { return k.first == e->key(); });
  if (key == std::end(kKeys)) {
    QWidget::keyPressEvent(e);
    return;
  }
  {
    const auto guard = LockStore();
    model.PressKey(key->second);
  }
  Untouch();
  update();
}

void CGraphView::leaveEvent(QEvent*) {
  model.PointerLeft();
  update();
}

// A button press can change switch states, so the buttons are refreshed after the model acts.
void CGraphView::OnButton(int id) {
  {
    const auto guard = LockStore();
    model.PressButton(id);
  }
  Untouch();
  UpdateButtons();
  update();
}

// ---- context menu ---------------------------------------------------------------------------------------

void CGraphView::FillContextMenu(QMenu& menu) {
  menu.setTitle(QStringLiteral("Graph"));
  auto add = [&](QMenu& m, int id, const char* text, bool enabled, int checked = -1) {
    QAction* a = m.addAction(QString::fromLatin1(text));
    a->setData(id);
    a->setEnabled(enabled);
    if (checked >= 0) {
      a->setCheckable(true);
      a->setChecked(checked != 0);
    }
  };
  const bool inside = model.RightClickValid();
  add(menu, qv::kMenuSetMarkerO, "Set Marker O", inside);
  add(menu, qv::kMenuSetMarkerX, "Set Marker X", inside);
  QMenu* origin = menu.addMenu(QStringLiteral("Set Time Stamp Origin"));
  add(*origin, qv::kMenuOriginAbsolute, "Absolute", doc != nullptr);
  add(*origin, qv::kMenuOriginHere, "Current Position", inside);
  menu.addSeparator();
  add(menu, qv::kMenuVoltArea, "Enable Voltage Graph (with Fitting)", true, model.AreaOn()[qv::kAreaVoltage]);
  add(menu, qv::kMenuCurrArea, "Enable Current Graph  (with Fitting)", true,
      model.AreaOn()[qv::kAreaCurrent]);
  add(menu, qv::kMenuWattArea, "Enable Wattage Graph (with Fitting)", true, model.AreaOn()[qv::kAreaWattage]);
  add(menu, qv::kMenuFitAll, "Fit All Graphs", true);
  menu.addSeparator();
  add(menu, qv::kMenuCursor, "Enable Cursor", true, model.CursorShown());
}

// The store lock is held for the whole command, and the conditions checked when the menu was
// filled are checked again here. Before originRequested is emitted the lock is released by
// assigning an empty lock, so connected slots run without it. Unknown ids and failed checks return
// without refreshing buttons or repainting.
void CGraphView::RunMenuCommand(int id) {
  auto guard = LockStore();
  switch (id) {
    case qv::kMenuSetMarkerO:
    case qv::kMenuSetMarkerX:
      if (!model.RightClickValid()) return;
      model.SetMarker(id == qv::kMenuSetMarkerX, model.RightClickTime());
      MarkersTouched();
      break;
    case qv::kMenuOriginAbsolute:
      if (doc == nullptr) return;
      guard = {};
      emit originRequested(false, 0);
      break;
    case qv::kMenuOriginHere:
      if (!model.RightClickValid()) return;
      guard = {};
      emit originRequested(true, model.RightClickTime());
      break;
    case qv::kMenuVoltArea:
      model.ToggleArea(qv::kAreaVoltage);
      break;
    case qv::kMenuCurrArea:
      model.ToggleArea(qv::kAreaCurrent);
      break;
    case qv::kMenuWattArea:
      model.ToggleArea(qv::kAreaWattage);
      break;
    case qv::kMenuFitAll:
      model.FitOnAreas();
      break;
    case qv::kMenuCursor:
      model.SetCursorShown(!model.CursorShown());
      break;
    default:
      return;
  }
  UpdateButtons();
  update();
}

// ---- pane -----------------------------------------------------------------------------------------------

CDockableGraph::CDockableGraph(qv::AppSettings& settings, qv::SettingsBackend* profile, QWidget* parent)
    : QDockWidget(QStringLiteral("Graph"), parent) {
  // The view becomes the focus proxy, so focusing the dock gives the view the keyboard.
  // PreventContextMenu stops context-menu events from being passed to the parent, so a right click
  // shows only the view's own menu.
  setObjectName(QStringLiteral("Graph"));
  view = new CGraphView(settings, profile, this);
  setWidget(view);
  setFocusProxy(view);
  setContextMenuPolicy(Qt::PreventContextMenu);
}
