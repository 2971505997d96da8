// The main window's capture side: the record dialogs, the question before a record file is replaced, and the
// control strip. Run, Stop, Clear and their rules belong to the session; this file shows what it reports.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include "app/dialogs/capture_filename_dlg.h"
#include "app/dialogs/config_dlg.h"
#include "app/shell/main_frame.h"
#include "app/views/graph_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/session/command_ids.h"
#include "core/settings/app_settings.h"

using namespace qv::cmd;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void CMainFrame::CreateCapture() {
  filenameDlg = new CCaptureFilenameDlg(settings, this);
  filenameDlg->showMessage = [this](const QString& text) { Message(text); };
  // The strip's buttons are the Record commands: a disabled command ignores its button.
  connect(ctrlView, &CPLCtrlView::runClicked, this, [this] { Action(kRun)->trigger(); });
  connect(ctrlView, &CPLCtrlView::pauseClicked, this, [this] { Action(kStop)->trigger(); });
  connect(ctrlView, &CPLCtrlView::clearClicked, this, [this] { Action(kClear)->trigger(); });
}

void CMainFrame::AttachProbe(std::unique_ptr<qv::ProbeLink> link, std::unique_ptr<qv::RecordFileIo> io) {
  session->AttachProbe(std::move(link), std::move(io));
  RefreshCtrlView();
  UpdateCommandStates();
}

void CMainFrame::ConnStateChanged(const qv::ConnStateChange& c) {
  // Seen on the capture thread; the window announces it on its own thread.
  QMetaObject::invokeMethod(
      this, [this, c] { emit connStateChanged(c.attached, c.vbusMv, c.cc1Mv, c.cc2Mv); },
      Qt::QueuedConnection);
}

bool CMainFrame::Run() { return session->Run(); }

bool CMainFrame::RunUnattended(std::string& failure) { return session->RunUnattended(failure); }

void CMainFrame::Stop() { session->Stop(); }

void CMainFrame::Clear() { session->Clear(); }

bool CMainFrame::EditRecordFileSettings() { return OnRecordFileSettings(); }

std::string CMainFrame::TakeRecordName(bool refresh) { return filenameDlg->TakeRecordName(refresh); }

qv::SessionAnswer CMainFrame::AskReplaceRecord(const qv::SessionQuestion& q) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvane"), Q(q.text), QMessageBox::NoButton, this);
  QPushButton* replaceButton = box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
  QPushButton* nextButton = nullptr;
  box.setInformativeText(Q(q.detail));
  if (!q.next.empty()) {
    nextButton = box.addButton(QStringLiteral("Use \"%1\"").arg(Q(q.next)), QMessageBox::AcceptRole);
    box.setDefaultButton(nextButton);
  }
  QPushButton* cancelButton = box.addButton(QMessageBox::Cancel);
  if (q.next.empty()) box.setDefaultButton(cancelButton);
  box.setEscapeButton(cancelButton);
  if (execReplaceRecordPrompt)
    execReplaceRecordPrompt(box);
  else
    box.exec();
  if (box.clickedButton() == replaceButton) return qv::SessionAnswer::kReplace;
  if (nextButton != nullptr && box.clickedButton() == nextButton) return qv::SessionAnswer::kUseNext;
  return qv::SessionAnswer::kCancel;
}

bool CMainFrame::OnRecordFileSettings() {
  CCaptureFilenameDlg& dlg = *filenameDlg;
  return execRecordFileSettings ? execRecordFileSettings(dlg) : dlg.exec() == QDialog::Accepted;
}

void CMainFrame::OnRecordSettings() {
  // Filled from the settings each time; OK has written them back.
  CConfigDlg dlg(settings, this);
  dlg.showMessage = [this](const QString& text) { Message(text); };
  const bool ok = execRecordSettings ? execRecordSettings(dlg) : dlg.exec() == QDialog::Accepted;
  if (ok) session->ApplyRecordSettings();
}

void CMainFrame::RefreshCtrlView() {
  const CPLDoc& doc = session->Document();
  const bool loading = session->IsLoading();
  const CCaptureControl* capture = session->Capture();
  if (capture == nullptr) {
    // No probe: no live readouts, but the document's peak is still shown.
    ctrlView->SetReadouts({}, false, loading ? nullptr : &doc.store.Extremes());
    return;
  }
  const CCaptureThread& thread = capture->thread;
  qv::CtrlCaptureState state;
  state.connected = capture->IsConnected();
  state.threadRunning = thread.threadRunning.load();
  state.paused = thread.exitRequested.load() || thread.stopRequested.load();
  state.recording = thread.capturing.load();
  state.hasSamples = !loading && doc.store.SampleCount() > 0;
  ctrlView->UpdateButtons(state);
  const bool live = state.connected && state.threadRunning && !state.paused;
  ctrlView->SetReadouts(thread.CalibratedReadouts(), live, loading ? nullptr : &doc.store.Extremes());
}
