// The main window's capture side: Run, Stop and Clear, the record dialogs, the CC terminations, and the
// timer step of a live capture. The rules live in CCaptureControl; this file shows what it reports.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <mutex>

#include "app/dialogs/capture_filename_dlg.h"
#include "app/dialogs/config_dlg.h"
#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/views/graph_view.h"
#include "app/views/pl_ctrl_view.h"
#include "app/views/pl_log_view.h"
#include "core/device/capture_control.h"
#include "core/device/record_writer.h"
#include "core/pd/pd_format.h"
#include "core/settings/app_settings.h"
#include "core/settings/capture_limits.h"

using namespace qv::cmd;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void CMainFrame::CreateCapture() {
  filenameDlg = new CCaptureFilenameDlg(settings, this);
  filenameDlg->showMessage = [this](const QString& text) { Message(text); };
  SetCommandHandler(kRecordSettings, [this] { OnRecordSettings(); });
  SetCommandHandler(kRecordFileSettings, [this] { OnRecordFileSettings(); });
  // The strip's buttons are the Record commands: a disabled command ignores its button.
  connect(ctrlView, &CPLCtrlView::runClicked, this, [this] { Action(kRun)->trigger(); });
  connect(ctrlView, &CPLCtrlView::pauseClicked, this, [this] { Action(kStop)->trigger(); });
  connect(ctrlView, &CPLCtrlView::clearClicked, this, [this] { Action(kClear)->trigger(); });
}

void CMainFrame::AttachProbe(std::unique_ptr<qv::ProbeLink> link, std::unique_ptr<qv::RecordFileIo> io) {
  CloseCapture();
  capture.reset();
  probeLink = std::move(link);
  if (!probeLink) return;
  capture = std::make_unique<CCaptureControl>(*probeLink, doc, std::move(io));
  capture->formatTimeSpan = [](int64_t us) { return qv::FormatTimeSpan(us); };
  capture->SetConfig(qv::CaptureConfigFromSettings(settings, filenameDlg->TakeRecordName(false)));
  // VBUS attach and detach are seen on the capture thread; the window announces them on its own thread.
  capture->thread.onVbusChanged = [this](bool present, int32_t vbusMv, int32_t cc1Mv, int32_t cc2Mv) {
    QMetaObject::invokeMethod(
        this, [this, present, vbusMv, cc1Mv, cc2Mv] { emit connStateChanged(present, vbusMv, cc1Mv, cc2Mv); },
        Qt::QueuedConnection);
  };
  capture->Start();
  setCcTermination = [this](int line, int code) { return capture->connection.SetCcTermination(line, code); };
  ccTerminationState = [this](int line) {
    return capture->IsConnected() ? capture->connection.CcTerminationState(line) : -1;
  };
  SetCommandHandler(kRun, [this] { Run(); });
  SetCommandHandler(kStop, [this] { Stop(); });
  SetCommandHandler(kClear, [this] { Clear(); });
  RefreshCtrlView();
}

void CMainFrame::CloseCapture() {
  if (capture) capture->Close();
}

bool CMainFrame::Run() { return StartRun(nullptr); }

bool CMainFrame::RunUnattended(std::string& failure) {
  failure.clear();
  if (!capture) {
    failure = "No probe is attached to this window.";
  } else if (loading) {
    failure = "A record file is being opened.";
  } else if (!capture->thread.threadRunning.load()) {
    failure = "The capture thread has ended.";
  } else if (capture->thread.capturing.load()) {
    failure = "A capture is already recording.";
  } else if (!capture->IsConnected()) {
    failure = "No probe is connected.";
  } else if (doc.Modified()) {
    // The save prompt would wait for somebody at the window; the document's changes are not ours to drop.
    failure = "The document in the window has unsaved changes; save or discard them there first.";
  }
  if (!failure.empty()) return false;
  return StartRun(&failure);
}

bool CMainFrame::StartRun(std::string* unattendedFailure) {
  if (!capture || loading) return false;
  CCaptureThread& thread = capture->thread;
  if (!thread.threadRunning.load() || thread.capturing.load()) return false;
  // A new document first: a modified one may be saved, or the Run called off.
  if (!CaptureActive() && !SaveModified()) return false;
  EndAutomaticExport();
  doc.ClearDocument();
  UpdateTitle();
  RedrawViews();

  std::string base;
  if (!externalRecordName.empty() || settings.recordDoNotAskAgain) {
    base = filenameDlg->TakeRecordName(true);
  } else {
    if (!OnRecordFileSettings()) return false;
    base = filenameDlg->TakeRecordName(false);
  }
  std::string note = capture->SetConfig(qv::CaptureConfigFromSettings(settings, base, externalRecordName));
  // Never over an earlier capture without the user's word.
  if (!ChooseFreeRecordName(unattendedFailure, note)) {
    UpdateCommandStates();
    RefreshCtrlView();
    return false;
  }
  std::string error;
  if (!capture->Run(error)) {
    if (unattendedFailure != nullptr) {
      // The program that asked gets the reason now; the window shows it once the request is answered.
      *unattendedFailure = error.empty() ? std::string("The capture did not start.") : error;
      if (!error.empty()) {
        QTimer::singleShot(0, this, [this, error] {
          Message(Q(error));
          OnRecordFileSettings();
        });
      }
    } else if (!error.empty()) {
      Message(Q(error));
      OnRecordFileSettings();
    }
    UpdateCommandStates();
    RefreshCtrlView();
    return false;
  }
  captureFailure.clear();
  SetStatusText(note.empty() ? IdleStatusText() : Q(note));
  UpdateTitle();
  UpdateCommandStates();
  RefreshCtrlView();
  return true;
}

bool CMainFrame::ChooseFreeRecordName(std::string* unattendedFailure, std::string& note) {
  using Step = qv::RecordNameChoice::Step;
  const CRecordWriter& writer = capture->writer;
  const qv::RecordConfig config = writer.Config();
  const qv::RecordNameChoice plan =
      qv::PlanRecordName(writer, unattendedFailure == nullptr && !settings.recordDoNotAskAgain);
  qv::CaptureConfig fresh = capture->Config();
  if (plan.step == Step::kTakeFree) {
    // Free now, and taken only while still free: a file appearing meanwhile is not replaced either.
    fresh.record.replaceExisting = false;
    capture->SetConfig(fresh);
    return true;
  }
  if (plan.step == Step::kNoFreeName) {
    if (unattendedFailure != nullptr) *unattendedFailure = plan.failure;
    Message(Q(plan.failure));
    return false;
  }
  if (plan.step == Step::kAsk) {
    const QString taken = Q(plan.taken);
    const QString folder = QDir::toNativeSeparators(Q(writer.RecordFolder()));
    const QString text =
        config.multiFile ? QStringLiteral("Record files \"%1\" already exist in %2.").arg(taken, folder)
                         : QStringLiteral("The record file \"%1\" already exists in %2.").arg(taken, folder);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvane"), text, QMessageBox::NoButton, this);
    QPushButton* replaceButton = box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
    QPushButton* nextButton = nullptr;
    if (!plan.next.empty()) {
      box.setInformativeText(
          QStringLiteral("Replace it, or record into \"%1\" instead?").arg(Q(plan.next + config.extension)));
      nextButton = box.addButton(QStringLiteral("Use \"%1\"").arg(Q(plan.next)), QMessageBox::AcceptRole);
      box.setDefaultButton(nextButton);
    } else {
      box.setInformativeText(QStringLiteral("No other free name is left. Replace it?"));
    }
    QPushButton* cancelButton = box.addButton(QMessageBox::Cancel);
    if (plan.next.empty()) box.setDefaultButton(cancelButton);
    box.setEscapeButton(cancelButton);
    if (execReplaceRecordPrompt)
      execReplaceRecordPrompt(box);
    else
      box.exec();
    if (box.clickedButton() == replaceButton) return true;
    if (nextButton == nullptr || box.clickedButton() != nextButton) return false;
  }
  fresh.record = qv::WithNextRecordName(fresh.record, plan);
  capture->SetConfig(fresh);  // the name came from a safe one: no note of its own
  note = note.empty() ? plan.movedNote : note + ' ' + plan.movedNote;
  return true;
}

void CMainFrame::Stop() {
  if (!capture) return;
  capture->Stop();
  UpdateCommandStates();
  RefreshCtrlView();
}

void CMainFrame::Clear() {
  if (!capture) return;
  if (capture->thread.capturing.load()) {
    // The capture stops; the next one starts on a later tick with a new document and record file.
    capture->Clear();
  } else {
    NewDocument();
  }
  UpdateCommandStates();
  RefreshCtrlView();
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
  if (!ok) return;
  if (capture) {
    capture->ApplyRecordSettings(settings);
  } else {
    std::lock_guard<std::recursive_mutex> lock(doc.store.Lock());
    doc.store.RefreshLimits(qv::MakeStoreLimits(settings));
  }
  RedrawViews();
}

void CMainFrame::RefreshCtrlView() {
  if (!capture) {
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

void CMainFrame::CaptureTick() {
  if (inTick) return;
  inTick = true;
  const bool wasConnected = connected;
  const qv::TickReport report = capture->Tick();
  connected = capture->IsConnected();
  if (report.connectionChanged || connected != wasConnected) {
    captureFailure.clear();  // the connection line says more now
    RedrawViews();
  }
  FirstTickStep();

  if (!report.failure.empty())
    captureFailure = QStringLiteral("Recording stopped: %1").arg(Q(report.failure));
  if (!report.statusText.empty()) {
    // An early end stays on the status line until the next Run or a change of the connection.
    const bool idle = !capture->thread.capturing.load();
    SetStatusText(idle && !captureFailure.isEmpty() ? captureFailure : Q(report.statusText));
  }
  if (report.redraw) {
    UpdateTitle();  // a rotation has moved the document to the next record file
    RedrawViews();
  }
  logView->AppendNewRows();
  if (settings.graphAutoScroll && capture->thread.capturing.load()) graphView->AutoScrollStep();
  UpdateCommandStates();
  RefreshCtrlView();

  if (!report.message.empty()) Message(Q(report.message));
  if (!report.decodeStop.empty()) Message(Q(report.decodeStop));
  if (!report.failure.empty()) {
    SetStatusText(captureFailure);
    Message(captureFailure);
  }
  inTick = false;
  if (report.runRequested) Run();
}
