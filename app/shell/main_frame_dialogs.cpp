// The main window's dialogs: export (from the menu, and automatic on another program's request), the VBUS
// current direction, the About box with the firmware-update command, and the driver-install prompt.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/export_dlg.h"
#include "app/dialogs/launch_driver_installer_dlg.h"
#include "app/dialogs/vbus_current_dir_cfg.h"
#include "app/shell/main_frame.h"
#include "app/views/graph_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"

using namespace qv::cmd;

void CMainFrame::OnExport() {
  CPLDoc& doc = session->Document();
  if (session->IsLoading() || CaptureActive() || doc.documentPath.empty()) return;
  CExportDlg dlg(settings, this);
  dlg.Prepare(&doc);
  dlg.InitDialog(false);
  if (execExport)
    execExport(dlg);
  else
    dlg.exec();
}

bool CMainFrame::StartAutomaticExport(QString* reason) {
  std::string why;
  const bool started = session->StartAutomaticExport(why);
  if (reason != nullptr) *reason = QString::fromStdString(why);
  return started;
}

bool CMainFrame::StartAutomaticExport(std::string& reason) {
  if (autoExportDlg) {
    reason = "an export is already running";
    return false;
  }
  auto* dlg = new CExportDlg(settings, this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setModal(false);
  dlg->Prepare(&session->Document());
  if (!dlg->InitDialog(true)) {
    delete dlg;
    reason = "the capture holds nothing to export";
    return false;
  }
  autoExportDlg = dlg;
  dlg->show();
  return true;
}

CExportDlg* CMainFrame::AutomaticExportDialog() const { return autoExportDlg.data(); }

void CMainFrame::EndAutomaticExport() {
  if (autoExportDlg) autoExportDlg->reject();  // aborts the worker and waits for it
}

void CMainFrame::OnCurrentDirection() {
  CVbusCurrentDirCfg dlg(settings, this);
  const bool ok = execCurrentDirection ? execCurrentDirection(dlg) : dlg.exec() == QDialog::Accepted;
  if (!ok) return;
  // Every current and power shown changes sign: the list renders its rows again, the readouts and the
  // graphs redraw.
  if (!session->IsLoading()) logView->RebuildColumns();
  RefreshCtrlView();
  ctrlView->update();
  graphView->CurrentDirectionChanged();
  if (refreshGraphs) refreshGraphs();
  RedrawViews();
}

void CMainFrame::OnAbout() {
  CAboutDlg dlg(session->FirmwareText(), session->FirmwareRefused(), session->SerialText(), this);
  dlg.enterFwUpdateMode = [this] { Action(kFirmwareUpdateMode)->trigger(); };
  if (execAbout)
    execAbout(dlg);
  else
    dlg.exec();
}

void CMainFrame::OnFirmwareUpdateMode() { session->EnterFirmwareUpdateMode(); }

bool CMainFrame::DialogOpen() const {
  if (QApplication::activeModalWidget() != nullptr) return true;
  // A modeless one (the automatic export, a box opened with open()) counts as well.
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [this](const QWidget* w) {
    return w != this && w->isVisible() && qobject_cast<const QDialog*>(w) != nullptr;
  });
}

void CMainFrame::DriverPromptDue() {
  if (!driverInstallPrompt) {
    ShowDriverInstallPrompt();
    return;
  }
  timer->stop();
  session->DriverPromptClosed(driverInstallPrompt());
  timer->start(kTimerIntervalMs);
}

void CMainFrame::ShowDriverInstallPrompt() {
  timer->stop();
  auto* dlg = new CLaunchDriverInstallerDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &QDialog::finished, this, [this, dlg](int result) {
    if (result == QDialog::Accepted) Action(kInstallDriver)->trigger();
    session->DriverPromptClosed(dlg->DoNotAskAgain());
    timer->start(kTimerIntervalMs);
  });
  // Modal for the user, without a nested event loop inside the timer's tick.
  dlg->open();
}
