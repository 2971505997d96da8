#pragma once
// CGraphView: the graph of voltage, current and power over time, with the PD band, markers, cursor and
// measurements. Every rule lives in qv::CGraphModel; this widget feeds it sizes and input and paints the
// scene it builds. CDockableGraph is the "Graph" dock pane holding one view.
//
// Threads: UI thread. A paint holds the store's lock only while the scene is built.
#include <QDockWidget>
#include <QFont>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <mutex>

#include "core/graph/graph_model.h"

class CPLDoc;
class QMenu;
namespace qv {
struct AppSettings;
class SettingsBackend;
}  // namespace qv

// A push button drawn from our own images (on, off, compact); its text is the caption.
class CGraphButton : public QPushButton {
  Q_OBJECT
 public:
  CGraphButton(int id, const QString& caption, QWidget* parent);
  void SetLook(bool on, bool compact, const QString& label, uint32_t color);
  int Id() const { return id; }
  bool IsOn() const { return on; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id;
  bool on = true, compact = false;
  QString label;
  uint32_t color = qv::kNoSeriesColor;
};

class CGraphView : public QWidget {
  Q_OBJECT
 public:
  // Reads the appearance keys from `profile` (defaults when null) and the graph font from the settings; the
  // area switches go back to `profile` when the view is destroyed.
  CGraphView(qv::AppSettings& settings, qv::SettingsBackend* profile, QWidget* parent = nullptr);
  ~CGraphView() override;

  // Document side. Attach(nullptr) lets go of the store (while a worker decodes into it).
  void Attach(CPLDoc* doc);
  // Value ranges from the store, the current direction from the settings, then a redraw.
  void Refresh();
  // The current direction setting changed: currents and powers change sign, so their areas are refitted.
  void CurrentDirectionChanged();
  void AutoScrollStep();
  void CentreOn(int64_t displayTime);
  // The time origin moved by `shift` (the document has noted it): the markers and the view follow.
  void ShiftTimes(int64_t shift);
  void SetGraphFont(const QFont& font);
  void SetSelectedPacket(const CCCPacket* packet);

  qv::CGraphModel& Model() { return model; }
  // The view height that gives a plot `plotHeight` high with the current graph font.
  int HeightForPlot(int plotHeight) const;
  CGraphButton* Button(int id) const;
  // The plot keeps room for its buttons; the pane's height is the user's.
  QSize minimumSizeHint() const override { return {640, 200}; }
  QSize sizeHint() const override { return {900, 320}; }
  // Opens the context menu for a right click at `pos` (tests call it with their own executor).
  void FillContextMenu(QMenu& menu);
  void RunMenuCommand(int id);

 signals:
  // Double click: the list selects this message (store index).
  void messageChosen(int64_t index);
  // Markers or the origin changed: the document is modified.
  void modified();
  // "Set Time Stamp Origin": relative = false sets the origin to t (0 = absolute), true moves it by t.
  void originRequested(bool relative, int64_t t);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void DoLayout();
  void UpdateButtons();
  void OnButton(int id);
  void MarkersTouched();
  // The store's lock while the model reads the document; an empty lock without a document.
  std::unique_lock<std::recursive_mutex> LockStore() const;
  void Untouch() { fitted = false; }

  qv::AppSettings& settings;
  qv::SettingsBackend* profile;
  qv::CGraphModel model;
  qv::GraphScene scene;
  CPLDoc* doc = nullptr;
  const CCCPacket* selected = nullptr;
  QFont font;
  std::array<CGraphButton*, qv::kGraphButtonCount> buttons{};
  bool fitted = false;  // no navigation since the document was attached: a resize refits
  bool leftDown = false, draggingMarker = false, rightDown = false, wheelZoomed = false;
  QPoint rightPress;
};

class CDockableGraph : public QDockWidget {
  Q_OBJECT
 public:
  CDockableGraph(qv::AppSettings& settings, qv::SettingsBackend* profile, QWidget* parent = nullptr);
  CGraphView* View() const { return view; }

 private:
  CGraphView* view;
};
