// The main window's commands: the command table (texts, keys, prompts, tooltips), the menus and the
// toolbar built from it, the enabling rules and check marks, and the handlers that live in the window.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QSysInfo>
#include <QToolBar>

#include "app/dialogs/font_settings.h"
#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/shell/toolbar_icons.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/settings/app_settings.h"
#include "core/util/strfmt.h"

using namespace qv::cmd;

namespace {

struct Spec {
  int id;
  const char* text;     // menu text; what follows the tab is the key shown in the menu
  const char* key;      // the accelerator, or null
  const char* prompt;   // the status line while the command is highlighted, or null
  const char* tooltip;  // the toolbar tooltip, or null
  bool checkable;
};

// Every command of the window. Find, Find Prev and Find Next show the keys they really have, and each
// prompt names what its command does.
constexpr Spec kCommands[] = {
    {kFileNew, "&New\tCtrl+N", "Ctrl+N", "Create a new document", "New", false},
    {kFileOpen, "&Open...\tCtrl+O", "Ctrl+O", "Open a record file", "Open", false},
    {kFileSave, "&Save\tCtrl+S", "Ctrl+S", "Save the active document", "Save", false},
    {kFileSaveAs, "Save &As...", nullptr, "Save the record file with a new name", "Save As", false},
    {kExport, "&Export...", nullptr, "Export the record file", "Export", false},
    {kStitchRecordFiles, "Stitch Record Files", nullptr, nullptr, nullptr, false},
    {kAppExit, "E&xit", nullptr, "Quit the application; prompts to save documents", "Exit", false},
    {kViewToolbar, "&Toolbar", nullptr, "Show or hide the toolbar", "Toggle ToolBar", true},
    {kViewStatusBar, "&Status Bar", nullptr, "Show or hide the status bar", "Toggle Status Bar", true},
    {kRun, "&Run\tCtrl+R", "Ctrl+R", "Start Recording", "Start", false},
    {kStop, "&Stop\tCtrl+P", "Ctrl+P", "Stop Recording", "Stop", false},
    {kClear, "&Clear\tCtrl+D", "Ctrl+D", "Clear Recorded Data", "Clear", false},
    {kRecordSettings, "Record Settings", nullptr, "Record Settings", "Record Settings", false},
    {kRecordFileSettings, "Record File Settings", nullptr, "Record File Settings", "Record File Settings",
     false},
    {kVbusCurrentDirection, "VBUS Current Direction Setting", nullptr, "VBUS Current Direction Setting",
     "Select VBUS Current Positive Direction", false},
    {kCalibration, "Voltage/Current Calibration Setting", nullptr, nullptr, nullptr, false},
    {kFind, "&Find\tCtrl+F", "Ctrl+F", "Find PD Message", "Find", false},
    {kFindPrev, "Find &Prev\tShift+F3", "Shift+F3", "Find Previous PD Message", "Find Prev", false},
    {kFindNext, "Find &Next\tF3", "F3", "Find Next PD Message", "Find Next", false},
    {kMessageAutoScroll, "&Auto Scroll", nullptr, "Enable PD Messages Auto Scroll", "Message Auto Scroll",
     true},
    {kDisplayFilterSettings, "Display Filter Settings", nullptr, "Conigure Display Filter Settings",
     "Display Filter Settings", false},
    {kDisableDisplayFilters, "Disable Display Filters", nullptr, "Disable Display Filters", "Disable Filters",
     true},
    {kColumnSettings, "Column Settings", nullptr, nullptr, nullptr, false},
    {kListFontSettings, "Font Settings", nullptr, nullptr, nullptr, false},
    {kShowGraph, "&Show Graph\tF7", "F7", "Enable Graph View", "Graph", true},
    {kShowMeasuringPoints, "Show Measuring &Points", nullptr, "Display Measuring Plots on Graph",
     "Display Plots", true},
    {kShowPDPackets, "Show PD Packets", nullptr, "Display PD Packets on Graph", "Display PD", true},
    {kGraphAutoScroll, "&Auto Scroll", nullptr, "Enable Graph Auto Scroll", "Graph Auto Scroll", true},
    {kGraphFontSettings, "Font Settings", nullptr, nullptr, nullptr, false},
    {kCc1None + 0, "CC1 None", nullptr, nullptr, nullptr, true},
    {kCc1None + 1, "CC1 Rp (Default USB Power)", nullptr, nullptr, nullptr, true},
    {kCc1None + 2, "CC1 Rp (1.5A @ 5V)", nullptr, nullptr, nullptr, true},
    {kCc1None + 3, "CC1 Rp (3.0A @ 5V)", nullptr, nullptr, nullptr, true},
    {kCc1None + 4, "CC1 Rd", nullptr, nullptr, nullptr, true},
    {kCc1None + 5, "CC1 Ra", nullptr, nullptr, nullptr, true},
    {kCc2None + 0, "CC2 None", nullptr, nullptr, nullptr, true},
    {kCc2None + 1, "CC2 Rp (Default USB Power)", nullptr, nullptr, nullptr, true},
    {kCc2None + 2, "CC2 Rp (1.5A @ 5V)", nullptr, nullptr, nullptr, true},
    {kCc2None + 3, "CC2 Rp (3.0A @ 5V)", nullptr, nullptr, nullptr, true},
    {kCc2None + 4, "CC2 Rd", nullptr, nullptr, nullptr, true},
    {kCc2None + 5, "CC2 Ra", nullptr, nullptr, nullptr, true},
    {kInstallDriver, "Install Quorvane Driver", nullptr, nullptr, nullptr, false},
    {kAppAbout, "&About Quorvane App...", nullptr,
     "Display program information, version number and copyright", "About", false},
    {kFirmwareUpdateMode, "Enter FW Update Mode", nullptr, nullptr, nullptr, false},
};

// Toolbar buttons in order; 0 is a separator.
constexpr int kToolBar[] = {kFileNew,
                            kFileOpen,
                            kFileSaveAs,
                            kExport,
                            0,
                            kRun,
                            kStop,
                            kClear,
                            0,
                            kFind,
                            kFindPrev,
                            kFindNext,
                            0,
                            kDisplayFilterSettings,
                            kDisableDisplayFilters,
                            0,
                            kMessageAutoScroll,
                            0,
                            kShowGraph,
                            kShowMeasuringPoints,
                            kShowPDPackets,
                            kGraphAutoScroll,
                            0,
                            kRecordSettings,
                            kRecordFileSettings,
                            0,
                            kAppAbout};

// The installer of the probe's driver, beside the program.
QString InstallerPath() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/driver/");
#ifdef Q_OS_WIN
  const bool wide = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
  return dir + (wide ? QStringLiteral("Instaro64.exe") : QStringLiteral("Instaro32.exe"));
#else
  return dir + QStringLiteral("instaro");
#endif
}

}  // namespace

QAction* CMainFrame::Action(int commandId) const {
  const auto it = actions.find(commandId);
  return it == actions.end() ? nullptr : it->second;
}

void CMainFrame::SetCommandHandler(int commandId, std::function<void()> handler) {
  if (handler)
    handlers[commandId] = std::move(handler);
  else
    handlers.erase(commandId);
  UpdateCommandStates();
}

void CMainFrame::CreateCommands() {
  for (const Spec& spec : kCommands) {
    auto* action = new QAction(QString::fromUtf8(spec.text), this);
    if (spec.key != nullptr) action->setShortcut(QKeySequence(QString::fromLatin1(spec.key)));
    if (spec.prompt != nullptr) action->setStatusTip(QString::fromUtf8(spec.prompt));
    if (spec.tooltip != nullptr) action->setToolTip(QString::fromUtf8(spec.tooltip));
    action->setCheckable(spec.checkable);
    action->setIcon(qv::ToolbarIcon(spec.id));
    action->setIconVisibleInMenu(false);
    action->setData(spec.id);
    const int id = spec.id;
    // The check mark follows the state, not the click: the state decides it in UpdateCommandStates.
    connect(action, &QAction::triggered, this, [this, id] {
      OnCommand(id);
      UpdateCommandStates();
    });
    actions[id] = action;
    addAction(action);  // keys work while the menu bar is hidden too
  }
  for (int i = 0; i < CRecentFileList::kSize; ++i) {
    auto* action = new QAction(this);
    action->setStatusTip(QStringLiteral("Open this document"));
    action->setData(kRecentFile1 + i);
    connect(action, &QAction::triggered, this, [this, i] { OnRecentFile(i); });
    recentActions[i] = action;
    actions[kRecentFile1 + i] = action;
  }
}

void CMainFrame::CreateMenus() {
  QMenuBar* bar = menuBar();
  auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id == 0)
        menu->addSeparator();
      else
        menu->addAction(Action(id));
    }
  };
  QMenu* fileMenu = bar->addMenu(QStringLiteral("&File"));
  add(fileMenu, {kFileNew, kFileOpen, kFileSave, kFileSaveAs, 0, kExport, kStitchRecordFiles, 0});
  for (QAction* a : recentActions) fileMenu->addAction(a);
  fileMenu->addSeparator();
  add(fileMenu, {kAppExit});

  add(bar->addMenu(QStringLiteral("&View")), {kViewToolbar, kViewStatusBar});
  add(bar->addMenu(QStringLiteral("&Record")),
      {kRun, kStop, kClear, 0, kRecordSettings, kRecordFileSettings, 0, kVbusCurrentDirection, kCalibration});
  add(bar->addMenu(QStringLiteral("&PD Message")),
      {kFind, kFindPrev, kFindNext, 0, kMessageAutoScroll, 0, kDisplayFilterSettings, kDisableDisplayFilters,
       0, kColumnSettings, kListFontSettings});
  add(bar->addMenu(QStringLiteral("&Graph")),
      {kShowGraph, kShowMeasuringPoints, kShowPDPackets, kGraphAutoScroll, 0, kGraphFontSettings});
  QMenu* cc = bar->addMenu(QStringLiteral("&CC Termination"));
  for (int i = 0; i < kCcTerminationCount; ++i) cc->addAction(Action(kCc1None + i));
  cc->addSeparator();
  for (int i = 0; i < kCcTerminationCount; ++i) cc->addAction(Action(kCc2None + i));
  add(bar->addMenu(QStringLiteral("&Help")), {kInstallDriver, 0, kAppAbout});

  // Enabling rules are evaluated when a menu opens, as well as after every command and tick.
  for (QAction* menu : bar->actions()) {
    if (menu->menu() != nullptr)
      connect(menu->menu(), &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
  }
}

void CMainFrame::CreateToolBar() {
  toolBar = addToolBar(QStringLiteral("Standard"));
  toolBar->setObjectName(QStringLiteral("Standard"));
  toolBar->setIconSize(QSize(24, 24));
  for (int id : kToolBar) {
    if (id == 0)
      toolBar->addSeparator();
    else
      toolBar->addAction(Action(id));
  }
}

void CMainFrame::UpdateCommandStates() {
  const bool active = CaptureActive();
  const bool idle = !loading;
  // The document is only read while no worker decodes into it.
  const bool hasPath = idle && !doc.documentPath.empty();
  const bool hasSamples = idle && doc.store.SampleCount() > 0;
  const bool graphVisible = graphPane->isVisibleTo(this);
  auto backed = [this](int id) { return handlers.count(id) != 0; };
  auto set = [this](int id, bool enabled) { Action(id)->setEnabled(enabled); };
  auto check = [this](int id, bool on) { Action(id)->setChecked(on); };

  set(kFileNew, idle && !active);
  set(kFileOpen, idle && !active);
  set(kFileSave, idle && !active && hasPath);
  set(kFileSaveAs, idle && !active && hasPath);
  set(kExport, idle && !active && hasPath && backed(kExport));
  set(kStitchRecordFiles, idle && !active && hasPath && backed(kStitchRecordFiles));
  set(kRun, idle && connected && !active && backed(kRun));
  set(kStop, active && backed(kStop));
  set(kClear, hasSamples && backed(kClear));
  set(kRecordSettings, !active && backed(kRecordSettings));
  set(kRecordFileSettings, !active && backed(kRecordFileSettings));
  set(kVbusCurrentDirection, idle && backed(kVbusCurrentDirection));
  set(kCalibration, false);
  set(kFind, idle && backed(kFind));
  set(kFindPrev, idle);
  set(kFindNext, idle);
  check(kMessageAutoScroll, settings.pdMessageAutoScroll);
  set(kDisplayFilterSettings, idle && backed(kDisplayFilterSettings));
  set(kDisableDisplayFilters, idle);
  check(kDisableDisplayFilters, !displayFiltersOn);
  set(kColumnSettings, idle && backed(kColumnSettings));
  check(kShowGraph, graphVisible);
  set(kShowMeasuringPoints, graphVisible);
  set(kShowPDPackets, graphVisible);
  set(kGraphAutoScroll, graphVisible);
  check(kShowMeasuringPoints, settings.graphShowPlots);
  check(kShowPDPackets, settings.graphShowPDPackets);
  check(kGraphAutoScroll, settings.graphAutoScroll);
  for (int line = 0; line < 2; ++line) {
    const int state = ccTerminationState ? ccTerminationState(line) : -1;
    for (int i = 0; i < kCcTerminationCount; ++i) {
      const int id = (line == 0 ? kCc1None : kCc2None) + i;
      set(id, static_cast<bool>(setCcTermination));
      check(id, state == kCcTerminationCode[i]);
    }
  }
  set(kInstallDriver, !connected);
  set(kAppAbout, backed(kAppAbout));
  set(kFirmwareUpdateMode, backed(kFirmwareUpdateMode));
  check(kViewToolbar, toolBar->isVisibleTo(this));
  check(kViewStatusBar, statusBar()->isVisibleTo(this));

  const int recent = static_cast<int>(recentFiles.Files().size());
  for (int i = 0; i < CRecentFileList::kSize; ++i)
    recentActions[i]->setEnabled(idle && !active && i < recent);
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case kFileNew:
      NewDocument();
      return;
    case kFileOpen:
      OnOpen();
      return;
    case kFileSave:
      SaveDocument();
      return;
    case kFileSaveAs:
      OnSaveAs();
      return;
    case kAppExit:
      close();
      return;
    case kViewToolbar:
      toolBar->setVisible(!toolBar->isVisibleTo(this));
      return;
    case kViewStatusBar:
      statusBar()->setVisible(!statusBar()->isVisibleTo(this));
      return;
    case kFindPrev:
      OnFindPrev();
      return;
    case kFindNext:
      OnFindNext();
      return;
    case kMessageAutoScroll:
      settings.pdMessageAutoScroll = !settings.pdMessageAutoScroll;
      return;
    case kDisableDisplayFilters:
      OnToggleDisplayFilters();
      return;
    case kListFontSettings:
      OnListFontSettings();
      return;
    case kShowGraph:
      OnShowGraph();
      return;
    case kShowMeasuringPoints:
      settings.graphShowPlots = !settings.graphShowPlots;
      RedrawViews();
      return;
    case kShowPDPackets:
      settings.graphShowPDPackets = !settings.graphShowPDPackets;
      RedrawViews();
      return;
    case kGraphAutoScroll:
      settings.graphAutoScroll = !settings.graphAutoScroll;
      return;
    case kGraphFontSettings:
      OnGraphFontSettings();
      return;
    case kInstallDriver:
      OnInstallDriver();
      return;
    default:
      break;
  }
  if (id >= kCc1None && id < kCc1None + kCcTerminationCount) return OnCcTermination(0, id - kCc1None);
  if (id >= kCc2None && id < kCc2None + kCcTerminationCount) return OnCcTermination(1, id - kCc2None);
  const auto handler = handlers.find(id);
  if (handler != handlers.end()) handler->second();
}

void CMainFrame::OnFindPrev() {
  if (!loading) logView->FindPrev();
}

void CMainFrame::OnFindNext() {
  if (!loading) logView->FindNext();
}

void CMainFrame::OnToggleDisplayFilters() {
  if (loading) return;
  displayFiltersOn = !displayFiltersOn;
  logView->SetDisplayFilter(displayFiltersOn ? &filterCriteria : nullptr);
}

void CMainFrame::OnListFontSettings() {
  QFont font = logView->font();
  const bool ok = chooseFont ? chooseFont(font) : qv::ChooseFont(this, font);
  if (!ok) return;
  logView->SetListFont(font);
  treeView->setFont(font);
  fieldView->setFont(font);
  settings.layout.listFont = qv::QFontToLogFont(font);
  settings.layout.listFontValid = 1;
}

void CMainFrame::OnGraphFontSettings() {
  QFont font = qv::LogFontToQFont(settings.graphFont);
  const bool ok = chooseFont ? chooseFont(font) : qv::ChooseFont(this, font);
  if (!ok) return;
  settings.graphFont = qv::QFontToLogFont(font);
  RedrawViews();
}

void CMainFrame::OnShowGraph() { graphPane->setVisible(!graphPane->isVisibleTo(this)); }

void CMainFrame::OnCcTermination(int line, int index) {
  if (setCcTermination) setCcTermination(line, kCcTerminationCode[index]);
}

void CMainFrame::OnInstallDriver() {
  const QString path = InstallerPath();
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  if (!QFileInfo(path).isFile()) {
    Message(
        QString::fromStdString(qv::Format("Driver Installer files not found.\n\n \"%s\"", shown.c_str())));
    return;
  }
  if (!QProcess::startDetached(path, {QStringLiteral("FromPLApp")}))
    Message(QString::fromStdString(
        qv::Format("Driver Installer could not be started.\n\n \"%s\"", shown.c_str())));
}
