// The main window: creation and layout of the panes, the timer, closing, dropped files.
#include "app/shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/shell/command_router.h"
#include "app/shell/recent_file_list.h"
#include "app/shell/status_line_sink.h"
#include "app/shell/toolbar_icons.h"
#include "app/views/empty_window_hint.h"
#include "app/views/graph_view.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/device/sim_probe_link.h"
#include "core/driver/udev_rules.h"
#include "core/pd/pane_plan.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/settings/capture_limits.h"

namespace {

constexpr char kIdleText[] = "Ready";
// The smallest window a stored size can ask for.
constexpr int kMinWindowWidth = 400;
constexpr int kMinWindowHeight = 300;
// The usual widest tree line (a data object), which must show whole in the default tree column.
constexpr char kWidestTreeLine[] = "Data Object [7] = FFFFFFFFh";

// `value` brought into [lo, hi]; `hi` wins when the range is empty (a screen smaller than the minimum).
int Bound(int value, int lo, int hi) { return std::max(std::min(value, hi), std::min(lo, hi)); }

}  // namespace

CMainFrame::CMainFrame(qv::AppSettings& settings, CRecentFileList& recentFiles, QWidget* parent,
                       qv::SettingsBackend* profile, const QString& firstFile)
    : QMainWindow(parent),
      settings(settings),
      recentFiles(recentFiles),
      session(std::make_unique<CSessionController>(settings, static_cast<qv::SessionListener&>(*this))),
      statusSink(std::make_unique<CStatusLineSink>()) {
  session->Document().status = statusSink.get();
  connect(statusSink.get(), &CStatusLineSink::statusText, this, &CMainFrame::ShowStatusLine);
  connect(statusSink.get(), &CStatusLineSink::message, this, &CMainFrame::Message);
  connect(statusSink.get(), &CStatusLineSink::waitCursor, this, [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  });
  // The hooks and the title read the empty document before a worker may decode into it.
  InstallDocumentHooks();
  UpdateTitle();
  // A large first file decodes while the views, menus and icons are made; what the worker reports reaches
  // them through queued signals once they exist.
  if (!firstFile.isEmpty()) {
    session->backgroundOpenBytes = backgroundOpenBytes;
    firstFileTaken = session->StartOpenBeforeViews(QFileInfo(firstFile).absoluteFilePath().toStdString());
  }
  setWindowIcon(qv::ApplicationIcon());

  // A display filter switched on before its dialog was ever confirmed must pass every message.
  filterCriteria.mode = CFindCriteria::kModeFilter;
  filterCriteria.SetAll(true);
  graphProfile = profile;
#ifdef __linux__
  // Here the "driver" is the probe's device rule: once it is installed the prompt has nothing to offer.
  driverInstalled = [this] { return qv::driver::IsDeviceRuleInstalled(this->settings.probeUsbIds); };
#endif
  // The window's seams decide what the session asks without a probe.
  session->checkConnection = [this] { return checkConnection && checkConnection(); };
  session->driverInstalled = [this] { return driverInstalled && driverInstalled(); };
  CreateViews();
  // Each owner's rows, bound to it: the session's, then the window's.
  std::vector<qv::BoundCommand> bound;
  qv::BindCommands(*session, CSessionController::CommandTable(), bound);
  qv::BindCommands(*this, CommandTable(), bound);
  commands = std::make_unique<CCommandRouter>(*this, std::move(bound));
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  CreateCapture();
  CreateEmptyHint();

  resize(InitialWindowSize());
  setAcceptDrops(true);

  UpdateRecentMenu();
  if (session->IsLoading()) {
    // As an open on the worker starts: the list's stand-in, and the status line the decode takes over.
    StandInForList();
    SetStatusText(IdleStatusText());
  }
  UpdateCommandStates();

  timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &CMainFrame::OnTimer);
  timer->start(kTimerIntervalMs);
}

CMainFrame::~CMainFrame() {
  // The session's workers read or decode into its document: they must be done before anything goes, and
  // a running capture finishes its record file before the capture thread ends.
  session->Shutdown();
  RestoreList();
  timer->stop();
  // Children hidden while the window goes must not reach members that are already gone.
  graphPane->disconnect(this);
  SaveLayout();
  CPLDoc& doc = session->Document();
  doc.graphMarkers = nullptr;
  doc.status = &qv::NullStatusSink();
}

void CMainFrame::CreateViews() {
  ctrlView = new CPLCtrlView(settings);
  logView = new CPLLogView(session->Document(), settings, nullptr, session->IsLoading());
  treeView = new CPDPacketTreeView;
  fieldView = new CPDPacketListView;

  detailSplitter = new QSplitter(Qt::Horizontal);
  detailSplitter->addWidget(treeView);
  detailSplitter->addWidget(fieldView);
  detailSplitter->setStretchFactor(0, 0);
  detailSplitter->setStretchFactor(1, 1);
  detailSplitter->setChildrenCollapsible(false);
  detailSplitter->setMinimumHeight(qv::kDetailRowMinimum);

  mainSplitter = new QSplitter(Qt::Vertical);
  mainSplitter->addWidget(ctrlView);
  mainSplitter->addWidget(logView);
  // A small window still shows the list's header and two rows.
  logView->setMinimumHeight(logView->horizontalHeader()->sizeHint().height() +
                            2 * logView->verticalHeader()->defaultSectionSize() + 2 * logView->frameWidth());
  mainSplitter->addWidget(detailSplitter);
  // The list is the main pane: it takes the larger part of what the window gains or loses.
  mainSplitter->setStretchFactor(0, 0);
  mainSplitter->setStretchFactor(1, 2);
  mainSplitter->setStretchFactor(2, 1);
  mainSplitter->setChildrenCollapsible(false);
  setCentralWidget(mainSplitter);
  // The last column takes the width the others leave, so a wide window shows no empty band.
  logView->horizontalHeader()->setStretchLastSection(true);

  logView->SetFindCriteria(findCriteria);
  logView->showMessage = [this](const QString& text) { Message(text); };
  logView->showNote = [this](const QString& text) { SetStatusText(text); };
  logView->recordingActive = [this] { return CaptureActive(); };
  connect(logView, &CPLLogView::statusText, this, &CMainFrame::SetStatusText);
  connect(logView, &CPLLogView::buildFinished, this, [this] { SetStatusText(IdleStatusText()); });
  connect(logView, &CPLLogView::packetSelected, treeView, &CPDPacketTreeView::SetPacket);
  connect(treeView, &CPDPacketTreeView::partSelected, fieldView, &CPDPacketListView::SetPart);
  connect(logView, &CPLLogView::modified, this, &CMainFrame::MarkModified);
  connect(logView, &CPLLogView::columnSettingsRequested, this, [this] {
    OnColumnSettings();
    UpdateCommandStates();
  });

  auto* dock = new CDockableGraph(settings, graphProfile, this);
  graphPane = dock;
  graphView = dock->View();
  // A document a worker decodes into is attached once it is done (Opened).
  graphView->Attach(session->IsLoading() ? nullptr : &session->Document());
  connect(logView, &CPLLogView::packetSelected, graphView, &CGraphView::SetSelectedPacket);
  connect(logView, &CPLLogView::packetActivated, graphView, &CGraphView::CentreOn);
  connect(logView, &CPLLogView::timeOriginShifted, graphView, &CGraphView::ShiftTimes);
  connect(logView, &CPLLogView::markersChanged, graphView, qOverload<>(&QWidget::update));
  connect(graphView, &CGraphView::modified, this, &CMainFrame::MarkModified);
  connect(graphView, &CGraphView::messageChosen, logView, &CPLLogView::SelectPacketIndex);
  connect(graphView, &CGraphView::originRequested, this, &CMainFrame::SetOriginFromGraph);
  addDockWidget(Qt::BottomDockWidgetArea, graphPane);
  resizeDocks({graphPane}, {300}, Qt::Vertical);
  connect(graphPane, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandStates(); });
}

void CMainFrame::CreateEmptyHint() {
  // Over the list and the detail panes, where the messages will appear (a splitter would take a child of
  // its own as a pane, so the window holds it).
  emptyHint = new CEmptyWindowHint(this);
  logView->installEventFilter(this);
  detailSplitter->installEventFilter(this);
  // Every dialog and message box that closes hands the keyboard back to the list.
  qApp->installEventFilter(this);
  connect(emptyHint, &CEmptyWindowHint::openRequested, this,
          [this] { Action(qv::cmd::kFileOpen)->trigger(); });
  connect(emptyHint, &CEmptyWindowHint::runRequested, this, [this] { Action(qv::cmd::kRun)->trigger(); });
  connect(emptyHint, &CEmptyWindowHint::deviceAccessRequested, this,
          [this] { Action(qv::cmd::kInstallDriver)->trigger(); });
  connect(emptyHint, &CEmptyWindowHint::simulateRequested, this, &CMainFrame::UseSimulatedProbe);
  UpdateEmptyHint();
}

void CMainFrame::UpdateEmptyHint() {
  if (emptyHint == nullptr) return;
  const bool empty = session->HoldsNothing();
  if (empty) {
    emptyHint->SetProbeState(session->IsConnected(), session->ProbeSimulated());
    PlaceEmptyHint();
  }
  emptyHint->setVisible(empty);
}

void CMainFrame::PlaceEmptyHint() {
  const QRect area(logView->mapTo(this, logView->viewport()->geometry().topLeft()),
                   detailSplitter->mapTo(this, detailSplitter->rect().bottomRight()));
  const auto heightAt = [this](int w) {
    const int h = emptyHint->heightForWidth(w);
    return h > 0 ? h : emptyHint->sizeHint().height();
  };
  // Beside the graph the panes are low: the hint widens until its descriptions take fewer lines and fit.
  int width = std::min(emptyHint->sizeHint().width() * 3 / 2, area.width());
  while (width < area.width() && heightAt(width) > area.height()) width = std::min(width + 40, area.width());
  const int height = std::min(heightAt(width), area.height());
  emptyHint->setGeometry(area.x() + (area.width() - width) / 2,
                         area.y() + std::max((area.height() - height) / 3, 0), width, height);
  emptyHint->raise();
}

void CMainFrame::FocusListAfterDialog() {
  // Another box may still be up (one dialog opened from another), and a list replaced by its stand-in while
  // a file decodes takes no focus.
  if (DialogOpen() || !isVisible() || !logView->isVisible()) return;
  logView->setFocus(Qt::OtherFocusReason);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow() && qobject_cast<QDialog*>(watched) != nullptr)
    QTimer::singleShot(0, this, &CMainFrame::FocusListAfterDialog);
  if ((watched == logView || watched == detailSplitter) &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move) && emptyHint != nullptr &&
      !emptyHint->isHidden())
    PlaceEmptyHint();
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UseSimulatedProbe() {
  if (session->IsLoading() || CaptureActive()) return;
  AttachProbe(std::make_unique<CSimProbeLink>());
  // One tick finds the probe; the Run that follows asks for the record file as every Run does.
  OnTimer();
  if (IsConnected()) Action(qv::cmd::kRun)->trigger();
  UpdateCommandStates();
}

void CMainFrame::CreateStatusBar() {
  statusLabel = new QLabel(QString::fromLatin1(kIdleText));
  statusLabel->setTextFormat(Qt::PlainText);
  statusLabel->setMinimumWidth(1);
  statusBar()->addWidget(statusLabel, 1);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!sizesApplied) ApplyInitialSizes();
}

QSize CMainFrame::InitialWindowSize() const {
  // A stored size comes from another session, maybe another screen: the window opens on this one's
  // available area (a huge size would allocate a backing store of that size).
  const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const QSize avail = s != nullptr ? s->availableGeometry().size() : QSize(1920, 1080);
  return {Bound(settings.layout.windowWidth, kMinWindowWidth, avail.width()),
          Bound(settings.layout.windowHeight, kMinWindowHeight, avail.height())};
}

void CMainFrame::ApplyInitialSizes() {
  // A splitter takes sizes exactly only once it is laid out, so this waits for the first show. Stored sizes
  // are wishes: each pane keeps what it needs to be read, and the list, the main pane, gets the most
  // (qv::PlanPaneHeights); the window measures its widgets and applies the plan.
  sizesApplied = true;
  qv::PaneNeeds needs;
  needs.rowHeight = logView->verticalHeader()->defaultSectionSize();
  layout()->activate();
  // The horizontal scroll bar takes a row's room only where the columns are wider than the list.
  const bool listScrolls = logView->horizontalHeader()->length() > logView->viewport()->width();
  needs.listFrame = logView->horizontalHeader()->sizeHint().height() + 2 * logView->frameWidth() +
                    (listScrolls ? logView->horizontalScrollBar()->sizeHint().height() : 0);
  const QFontMetrics treeMetrics(treeView->font());
  needs.detailLineHeight = treeMetrics.height() + 4;
  needs.detailFrame = 2 * treeView->frameWidth();
  needs.storedCtrlHeight = settings.ctrlViewHeight;
  needs.storedListHeight = settings.layout.listRowHeight;
  needs.storedWindowHeight = settings.layout.windowHeight;
  needs.windowHeight = height();
  const int handles = 2 * mainSplitter->handleWidth();

  qv::PaneHeights plan;
  bool withGraph = graphPane->isVisible();
  if (withGraph) {
    // The dock separator belongs to neither, so this sum holds whatever the dock's height.
    needs.total = mainSplitter->height() - handles + graphPane->height();
    needs.graph = true;
    const int chrome = std::max(graphPane->height() - graphView->height(), 0);
    needs.graphMin = graphView->HeightForPlot(qv::CGraphModel::kUsablePlotHeight) + chrome;
    needs.graphAreas = graphView->HeightForPlot(graphView->Model().UsablePlotHeight()) + chrome;
    needs.graphFull = graphView->HeightForPlot(qv::CGraphModel::kFullButtonPlotHeight) + chrome;
    plan = qv::PlanPaneHeights(needs);
    withGraph = plan.graphShown;
    if (withGraph) {
      resizeDocks({graphPane}, {plan.graph}, Qt::Vertical);
    } else {
      // A window too low for a workable graph beside a list of a few rows starts without it (F7 shows it).
      graphPane->hide();
    }
    layout()->activate();
  }
  const int central = std::max(mainSplitter->height() - handles, 0);
  if (!withGraph) {
    needs.total = central;
    needs.graph = false;
    plan = qv::PlanPaneHeights(needs);
  }
  const std::array<int, 3> rows = qv::SplitterHeights(plan, central);
  mainSplitter->setSizes({rows[0], rows[1], rows[2]});
  const int width = std::max(detailSplitter->width() - detailSplitter->handleWidth(), 1);
  const int treeNeed = treeMetrics.horizontalAdvance(QString::fromLatin1(kWidestTreeLine)) +
                       2 * treeView->indentation() + 2 * treeView->frameWidth() +
                       2 * treeMetrics.averageCharWidth();
  const int storedTree =
      qv::ScaleStoredSize(settings.layout.treeColumnWidth, settings.layout.windowWidth, this->width());
  const int treeWidth = std::min(std::max(Bound(storedTree, 0, width), treeNeed), width * 2 / 5);
  detailSplitter->setSizes({treeWidth, std::max(width - treeWidth, 1)});
  UpdateEmptyHint();
}

void CMainFrame::SaveLayout() {
  if (layoutSaved) return;
  layoutSaved = true;
  logView->SaveColumnLayout();
  if (!sizesApplied) return;  // never shown: the stored sizes stay
  const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
  if (size.width() <= 0 || size.height() <= 0) return;
  settings.layout.windowWidth = size.width();
  settings.layout.windowHeight = size.height();
  // Pane sizes are kept for the window size stored with them (a maximized window's panes are scaled to its
  // normal size); the next start scales them to the window it opens.
  const QList<int> rows = mainSplitter->sizes();
  if (rows.size() == 3 && rows[1] > 0)
    settings.layout.listRowHeight = qv::ScaleStoredSize(rows[1], height(), size.height());
  const QList<int> columns = detailSplitter->sizes();
  if (columns.size() == 2 && columns[0] > 0)
    settings.layout.treeColumnWidth = qv::ScaleStoredSize(columns[0], width(), size.width());
}

void CMainFrame::Changed(unsigned changes) {
  if ((changes & kCleared) != 0) OnDocumentCleared();
  if ((changes & kOpenStarted) != 0) StandInForList();
  if ((changes & kNamed) != 0) AddToRecent(QString::fromStdString(session->Document().documentPath));
  if ((changes & kTitle) != 0) UpdateTitle();
  if ((changes & kViews) != 0) RedrawViews();
  if ((changes & kRows) != 0) {
    logView->AppendNewRows();
    if (settings.graphAutoScroll && session->Recording()) graphView->AutoScrollStep();
  }
  if ((changes & kCommands) != 0) UpdateCommandStates();
  if ((changes & kReadouts) != 0) RefreshCtrlView();
}

void CMainFrame::ShowStatus(const std::string& text) { SetStatusText(QString::fromStdString(text)); }

void CMainFrame::ShowMessage(const std::string& text) { Message(QString::fromStdString(text)); }

void CMainFrame::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

int64_t CMainFrame::DisplayedMessages() const { return displayFiltersOn ? logView->RowCount() : -1; }

QString CMainFrame::StatusText() const { return statusLabel->text(); }

void CMainFrame::SetStatusText(const QString& text) {
  statusSink->ForgetLast();
  ShowStatusLine(text);
}

void CMainFrame::ShowStatusLine(const QString& text) {
  if (statusLabel->text() == text) return;
  statusLabel->setText(text);
  emit statusChanged(text);
}

void CMainFrame::Message(const QString& text) {
  if (showMessage) {
    showMessage(text);
    return;
  }
  QMessageBox::warning(this, QStringLiteral("Quorvane"), text);
}

void CMainFrame::RedrawViews() {
  ctrlView->update();
  logView->viewport()->update();
  treeView->viewport()->update();
  fieldView->viewport()->update();
  graphView->Refresh();
}

CGraphView* CMainFrame::GraphView() const { return graphView; }

void CMainFrame::SetOriginFromGraph(bool relative, int64_t t) {
  // The list moves the origin (the document is modified), shifts the graph and rebuilds its rows.
  logView->SetTimeOrigin(t, relative);
  RedrawViews();
}

bool CMainFrame::CaptureActive() const { return session->CaptureActive(); }

void CMainFrame::OnTimer() { session->Tick(); }

QString CMainFrame::IdleStatusText() const { return QString::fromStdString(session->IdleStatusText()); }

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!session->RequestClose()) {
    event->ignore();
    return;
  }
  SaveLayout();
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime != nullptr && mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      if (url.isLocalFile()) {
        event->acceptProposedAction();
        return;
      }
    }
  }
  event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime == nullptr) return;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    event->acceptProposedAction();
    activateWindow();
    // Open after the drop returns, so the dragging program is not held up by the decode.
    const QString path = url.toLocalFile();
    QTimer::singleShot(0, this, [this, path] { OpenDocumentFile(path); });
    return;
  }
}
