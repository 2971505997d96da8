// The main window's dialogs: export (from the menu, and automatic on another program's request), the VBUS
// current direction, the About box with the firmware-update command, and the driver-install prompt.
#include <QAction>
#include <QDialog>
#include <QTimer>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/export_dlg.h"
#include "app/dialogs/launch_driver_installer_dlg.h"
#include "app/dialogs/vbus_current_dir_cfg.h"
#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/views/graph_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/settings/app_settings.h"

using namespace qv::cmd;

void CMainFrame::CreateDialogCommands() {
  SetCommandHandler(kExport, [this] { OnExport(); });
  SetCommandHandler(kVbusCurrentDirection, [this] { OnCurrentDirection(); });
  SetCommandHandler(kAppAbout, [this] { OnAbout(); });
  SetCommandHandler(kFirmwareUpdateMode, [this] { OnFirmwareUpdateMode(); });
}

void CMainFrame::OnExport() {
  if (loading || CaptureActive() || doc.documentPath.empty()) return;
  CExportDlg dlg(settings, this);
  dlg.Prepare(&doc);
  dlg.InitDialog(false);
  if (execExport)
    execExport(dlg);
  else
    dlg.exec();
}

bool CMainFrame::StartAutomaticExport(QString* reason) {
  auto refuse = [reason](const char* why) {
    if (reason != nullptr) *reason = QString::fromLatin1(why);
    return false;
  };
  if (loading) return refuse("a record file is being opened");
  // A running capture may trim the lists the export walks.
  if (CaptureActive()) return refuse("a capture is running");
  if (doc.RecordFilePath().empty()) return refuse("the document has no record file");
  if (autoExportDlg) return refuse("an export is already running");
  auto* dlg = new CExportDlg(settings, this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setModal(false);
  dlg->Prepare(&doc);
  if (!dlg->InitDialog(true)) {
    delete dlg;
    return refuse("the capture holds nothing to export");
  }
  autoExportDlg = dlg;
  dlg->show();
  if (reason != nullptr) reason->clear();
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
  if (!loading) logView->RebuildColumns();
  RefreshCtrlView();
  ctrlView->update();
  graphView->CurrentDirectionChanged();
  if (refreshGraphs) refreshGraphs();
  RedrawViews();
}

void CMainFrame::OnAbout() {
  std::string firmware, serial;
  bool refused = false;
  if (capture) {
    // The connection keeps what it read from the probe it has, or last refused; empty without a probe.
    firmware = capture->connection.Identity().firmwareText;
    serial = capture->connection.Identity().serialText;
    refused = capture->connection.FirmwareRefused();
  }
  CAboutDlg dlg(firmware, refused, serial, this);
  dlg.enterFwUpdateMode = [this] { Action(kFirmwareUpdateMode)->trigger(); };
  if (execAbout)
    execAbout(dlg);
  else
    dlg.exec();
}

void CMainFrame::OnFirmwareUpdateMode() {
  if (capture) capture->connection.EnterFirmwareUpdateMode();
}

void CMainFrame::ShowDriverInstallPrompt() {
  timer->stop();
  auto* dlg = new CLaunchDriverInstallerDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &QDialog::finished, this, [this, dlg](int result) {
    if (result == QDialog::Accepted) Action(kInstallDriver)->trigger();
    driverPrompt.OnPromptClosed(dlg->DoNotAskAgain(), settings);
    timer->start(kTimerIntervalMs);
  });
  // Modal for the user, without a nested event loop inside the timer's tick.
  dlg->open();
}
