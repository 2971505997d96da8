// The main window's commands: the menus and the toolbar laid out from the command table, the facts its
// rules read, and the handlers that live in the window.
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
#include "app/dialogs/stitch_file_dlg.h"
#include "app/shell/command_router.h"
#include "app/shell/command_table.h"
#include "app/shell/main_frame.h"
#include "app/shell/recent_file_list.h"
#include "app/views/graph_view.h"
#include "app/views/packet_list_view.h"
#include "app/views/packet_tree_view.h"
#include "app/views/pl_log_view.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"
#include "core/settings/capture_limits.h"
#include "core/util/strfmt.h"

using namespace qv::cmd;

namespace {

// The installer of the probe's driver: driver/ beside the program (the build tree, Windows), else its
// installed folder relative to the program. Found from the program's own path, never the current folder.
QString InstallerPath() {
#ifdef Q_OS_WIN
  const bool wide = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
  const QString name = wide ? QStringLiteral("Instaro64.exe") : QStringLiteral("Instaro32.exe");
#else
  const QString name = QStringLiteral("instaro");
#endif
  const QString appDir = QCoreApplication::applicationDirPath();
  QStringList dirs{appDir + QStringLiteral("/driver")};
#ifdef QV_INSTALLED_DRIVER_DIR
  dirs << QDir::cleanPath(appDir + QLatin1Char('/') + QStringLiteral(QV_INSTALLED_DRIVER_DIR));
#endif
  for (const QString& dir : dirs) {
    if (QFileInfo(dir + QLatin1Char('/') + name).isFile()) return dir + QLatin1Char('/') + name;
  }
  return dirs.front() + QLatin1Char('/') + name;
}

}  // namespace

QAction* CMainFrame::Action(int commandId) const { return commands->Action(commandId); }

void CMainFrame::CreateMenus() {
  QMenuBar* bar = menuBar();
  for (const qv::MenuSpec& spec : qv::MenuLayout()) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(spec.title));
    for (int id : spec.ids) {
      if (id == 0)
        menu->addSeparator();
      else
        menu->addAction(Action(id));
    }
    // Enabling rules are evaluated when a menu opens, as well as after every command and tick.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
  }
}

void CMainFrame::CreateToolBar() {
  toolBar = addToolBar(QStringLiteral("Standard"));
  toolBar->setObjectName(QStringLiteral("Standard"));
  toolBar->setIconSize(QSize(24, 24));
  for (int id : qv::ToolBarLayout()) {
    if (id == 0)
      toolBar->addSeparator();
    else
      toolBar->addAction(Action(id));
  }
}

qv::CommandFacts CMainFrame::CurrentCommandFacts() const {
  qv::CommandFacts f;
  const CPLDoc& doc = session->Document();
  const bool loading = session->IsLoading();
  f.loading = loading;
  f.captureActive = CaptureActive();
  f.connected = session->IsConnected();
  // The document is only read while no worker decodes into it.
  f.hasPath = !loading && !doc.documentPath.empty();
  f.hasSamples = !loading && doc.store.SampleCount() > 0;
  f.graphVisible = graphPane->isVisibleTo(this);
  f.toolBarVisible = toolBar->isVisibleTo(this);
  f.statusBarVisible = statusBar()->isVisibleTo(this);
  f.displayFiltersOn = displayFiltersOn;
  f.messageAutoScroll = settings.pdMessageAutoScroll;
  f.findWrapAround = settings.findWrapAround;
  f.decodeTolerant = settings.decodeTolerant;
  f.graphShowPlots = settings.graphShowPlots;
  f.graphShowPDPackets = settings.graphShowPDPackets;
  f.graphAutoScroll = settings.graphAutoScroll;
  f.probeTakesCommands = session->ProbeTakesCommands();
  for (int line = 0; line < 2; ++line) f.ccTermination[line] = session->CcTerminationState(line);
  f.recentCount = static_cast<int>(recentFiles.Files().size());
  return f;
}

void CMainFrame::UpdateCommandStates() {
  // A save or a new document clears the mark; a document a worker decodes into is not read.
  if (!IsLoading()) setWindowModified(Document().Modified());
  commands->Refresh(CurrentCommandFacts());
  UpdateEmptyHint();
}

void CMainFrame::OnFindPrev() {
  if (!IsLoading()) logView->FindPrev();
}

void CMainFrame::OnFindNext() {
  if (!IsLoading()) logView->FindNext();
}

void CMainFrame::OnDecodeTolerant() {
  settings.decodeTolerant = !settings.decodeTolerant;
  CPLDoc& doc = Document();
  doc.pass.SetOptions(qv::MakeDecodeOptions(settings));
  // An open record file is read again with the new setting; a capture takes it from its next message on.
  if (!CaptureActive() && !doc.documentPath.empty())
    OpenDocumentFile(QString::fromStdString(doc.documentPath));
  UpdateCommandStates();
}

void CMainFrame::OnToggleDisplayFilters() {
  if (IsLoading()) return;
  displayFiltersOn = !displayFiltersOn;
  logView->SetDisplayFilter(displayFiltersOn ? &filterCriteria : nullptr);
  SetStatusText(IdleStatusText());  // the count of messages shown changed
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
  graphView->SetGraphFont(font);
  RedrawViews();
}

void CMainFrame::OnShowGraph() { graphPane->setVisible(!graphPane->isVisibleTo(this)); }

void CMainFrame::OnInstallDriver() {
  const QString path = InstallerPath();
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  if (!QFileInfo(path).isFile()) {
    Message(
        QString::fromStdString(qv::Format("Driver Installer files not found.\n\n \"%s\"", shown.c_str())));
    return;
  }
  // Started in its own folder, where it finds the driver package it ships with; not waited for.
  const QStringList args{QStringLiteral("FromPLApp")};
  const QString folder = QFileInfo(path).absolutePath();
  const bool started =
      startProgram ? startProgram(path, args, folder) : QProcess::startDetached(path, args, folder);
  if (!started)
    Message(QString::fromStdString(
        qv::Format("Driver Installer could not be started.\n\n \"%s\"", shown.c_str())));
}

void CMainFrame::OnStitchRecordFiles() {
  // The folder is the record file folder; the document's record file is the base to preselect.
  CStitchFileDlg dlg(settings.recordFileFolder, Document().documentPath, this);
  dlg.showMessage = showMessage;  // when not set, the dialog's own boxes
  if (execStitchRecordFiles)
    execStitchRecordFiles(dlg);
  else
    dlg.exec();
}
