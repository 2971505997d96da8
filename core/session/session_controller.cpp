#include "core/session/session_controller.h"

#include <filesystem>
#include <mutex>

#include "core/device/capture_control.h"
#include "core/device/capture_status_text.h"
#include "core/device/record_writer.h"
#include "core/device/sim_probe_link.h"
#include "core/pd/pd_format.h"
#include "core/session/session_status_text.h"
#include "core/settings/app_settings.h"
#include "core/settings/capture_limits.h"

using qv::SessionAnswer;
using qv::SessionListener;
using qv::SessionQuestion;

namespace {

constexpr char kUntitled[] = "Untitled";

// The absolute, cleaned form of a path, so that the recently-used list and the title see one spelling.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

std::string OpenRefusal(const std::string& path, const std::string& why) {
  return "Cannot open the record file \"" + path + "\"." + (why.empty() ? "" : "\n" + why);
}

}  // namespace

CSessionController::CSessionController(qv::AppSettings& s, SessionListener& l)
    : settings(s), listener(l), doc(qv::MakeStoreLimits(s)) {
  doc.pass.SetOptions(qv::MakeDecodeOptions(s));
  InstallDocumentHooks();
}

CSessionController::~CSessionController() {
  if (openWorker.joinable()) openWorker.join();
  CloseCapture();
  capture.reset();
  doc.onCleared = nullptr;
  doc.onRedraw = nullptr;
}

void CSessionController::Shutdown() {
  // The worker decodes into this session's document: it must be done before anything goes.
  if (openWorker.joinable()) openWorker.join();
  listener.EndAutomaticExport();
  CloseCapture();
}

void CSessionController::InstallDocumentHooks() {
  doc.onCleared = [this] {
    // Views let go of the old packets first; then nothing of the old document stays on screen: the
    // clearing's progress and its peak readouts.
    listener.Changed(SessionListener::kCleared);
    Status(IdleStatusText());
    listener.Changed(SessionListener::kReadouts);
  };
  doc.onRedraw = [this] { listener.Changed(SessionListener::kViews); };
}

// ---- The document.

std::string CSessionController::DocumentTitle() const {
  if (doc.documentPath.empty()) return kUntitled;
  return std::filesystem::path(doc.documentPath).filename().string();
}

bool CSessionController::SaveModified() {
  if (!doc.Modified()) return true;
  SessionQuestion q;
  q.kind = SessionQuestion::Kind::kSaveChanges;
  q.text = "Save changes to " + (doc.documentPath.empty() ? DocumentTitle() : doc.documentPath) + "?";
  const SessionAnswer answer = listener.Ask(q);
  if (answer == SessionAnswer::kCancel) return false;
  if (answer == SessionAnswer::kNo) return true;
  if (doc.documentPath.empty()) {
    SaveDocumentAsChosen();
    return !doc.Modified();
  }
  return SaveDocument();
}

bool CSessionController::NewDocument() {
  if (loading || !SaveModified()) return false;
  listener.EndAutomaticExport();
  doc.ClearDocument();
  listener.Changed(SessionListener::kTitle | SessionListener::kCommands);
  return true;
}

bool CSessionController::OpenDocumentFile(const std::string& path) {
  if (loading || path.empty()) return false;
  const std::string absolute = AbsolutePath(path);
  // A refused file leaves the open document as it was: the check runs before anything is closed or saved.
  const qv::RecordFileCheck check = CPLDoc::CheckBeforeOpen(absolute);
  if (!check.Ok()) {
    listener.OpenRefused(absolute);
    listener.ShowMessage(OpenRefusal(absolute, check.reason));
    return false;
  }
  if (!SaveModified()) return false;
  listener.EndAutomaticExport();
  if (OpensOnWorker(absolute)) {
    doc.ClearDocument();
    StartBackgroundOpen(absolute, check, true);
    return true;
  }
  // In place the document checks the file again: a small file's check reads it whole, and the decode
  // then takes those bytes instead of reading the file (the worker's large files are checked once).
  FinishOpen(absolute, doc.OpenDocument(absolute));
  return !doc.documentPath.empty();
}

bool CSessionController::OpensOnWorker(const std::string& path) const {
  std::error_code ec;
  if (backgroundOpenBytes < 0 || !std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && static_cast<int64_t>(size) >= backgroundOpenBytes;
}

bool CSessionController::HoldsNothing() const {
  return !loading && !CaptureActive() && doc.store.PacketCount() == 0 && doc.store.SampleCount() == 0;
}

bool CSessionController::StartOpenBeforeViews(const std::string& path) {
  // Only a session that has shown nothing yet: there is no document to save or keep, and no view to tell.
  if (!HoldsNothing() || doc.Modified() || !doc.documentPath.empty() || path.empty()) return false;
  const std::string absolute = AbsolutePath(path);
  if (!OpensOnWorker(absolute)) return false;
  StartBackgroundOpen(absolute, std::nullopt, false);
  return true;
}

void CSessionController::StartBackgroundOpen(const std::string& path,
                                             std::optional<qv::RecordFileCheck> check, bool announce) {
  // Nothing on this thread may read the document until the worker is done: the views let go of it, the
  // tick only checks the connection, and the document-bound commands are disabled.
  doc.onCleared = nullptr;
  doc.onRedraw = nullptr;
  parkedGraphMarkers = std::move(doc.graphMarkers);
  doc.graphMarkers = nullptr;
  loading = true;
  // The views hear of it before the worker runs, while they may still read the document.
  if (announce) listener.Changed(SessionListener::kOpenStarted | SessionListener::kCommands);
  openWorker = std::thread([this, path, check] {
    const bool ok = doc.OpenDocument(path, false, check ? &*check : nullptr);
    listener.Post([this, path, ok] { FinishOpen(path, ok); });
  });
}

void CSessionController::FinishOpen(const std::string& path, bool ok) {
  if (openWorker.joinable()) openWorker.join();
  if (loading) {
    loading = false;
    InstallDocumentHooks();
    doc.graphMarkers = std::move(parkedGraphMarkers);
    parkedGraphMarkers = nullptr;
  }
  std::string why;
  if (!ok) {
    why = doc.lastError;
    doc.ClearDocument();
    std::lock_guard<std::recursive_mutex> guard(doc.store.Lock());
    doc.ForgetRecordFile();
  }
  listener.Opened(path, ok);
  if (!ok) listener.ShowMessage(OpenRefusal(path, why));
  if (ok && doc.openNotice.Any()) listener.ShowMessage("\"" + path + "\": " + doc.openNotice.text);
  if (closeAfterLoad) {
    closeAfterLoad = false;
    listener.CloseDue();
  }
}

bool CSessionController::SaveDocument() {
  if (loading) return false;
  if (doc.documentPath.empty()) {
    SaveDocumentAsChosen();
    return !doc.Modified();
  }
  const bool ok = doc.SaveDocument(doc.documentPath);
  listener.Changed(SessionListener::kCommands);
  return ok;
}

bool CSessionController::SaveDocumentAs(const std::string& target) {
  if (loading || target.empty()) return false;
  const std::string absolute = AbsolutePath(target);
  if (!doc.SaveDocument(absolute)) return false;
  doc.documentPath = absolute;
  listener.Changed(SessionListener::kNamed | SessionListener::kTitle | SessionListener::kCommands);
  return true;
}

bool CSessionController::SaveDocumentAsChosen() {
  const std::string path = listener.ChooseSavePath(doc.documentPath);
  return !path.empty() && SaveDocumentAs(path);
}

bool CSessionController::RequestClose() {
  if (loading) {
    // The decode cannot be interrupted; the session closes when it ends.
    closeAfterLoad = true;
    return false;
  }
  if (capture && capture->thread.capturing.load()) {
    // Closing ends the recording: only on the user's word. The record file is finished either way.
    SessionQuestion q;
    q.kind = SessionQuestion::Kind::kStopCaptureToClose;
    q.text = "A capture is recording into \"" + capture->writer.CurrentPath() +
             "\".\nStop the capture and close the window?";
    if (listener.Ask(q) != SessionAnswer::kYes) return false;
  }
  if (!SaveModified()) return false;
  CloseCapture();
  return true;
}

// ---- The live capture.

void CSessionController::AttachProbe(std::unique_ptr<qv::ProbeLink> link,
                                     std::unique_ptr<qv::RecordFileIo> io) {
  CloseCapture();
  capture.reset();
  probeLink = std::move(link);
  if (!probeLink) return;
  capture = std::make_unique<CCaptureControl>(*probeLink, doc, std::move(io));
  capture->formatTimeSpan = [](int64_t us) { return qv::FormatTimeSpan(us); };
  capture->SetConfig(qv::CaptureConfigFromSettings(settings, listener.TakeRecordName(false)));
  // VBUS attach and detach are seen on the capture thread; the listener carries them to its own.
  capture->thread.onVbusChanged = [this](bool present, int32_t vbusMv, int32_t cc1Mv, int32_t cc2Mv) {
    listener.ConnStateChanged(qv::ConnStateChange{present, vbusMv, cc1Mv, cc2Mv});
  };
  capture->Start();
  listener.Changed(SessionListener::kReadouts | SessionListener::kCommands);
}

bool CSessionController::ProbeSimulated() const {
  return dynamic_cast<const CSimProbeLink*>(probeLink.get()) != nullptr;
}

void CSessionController::CloseCapture() {
  if (capture) capture->Close();
}

bool CSessionController::CaptureActive() const { return capture && capture->CaptureActive(); }

bool CSessionController::Recording() const { return capture && capture->thread.capturing.load(); }

bool CSessionController::Run() { return StartRun(nullptr); }

bool CSessionController::RunUnattended(std::string& failure) {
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

bool CSessionController::StartRun(std::string* unattendedFailure) {
  if (!capture || loading) return false;
  CCaptureThread& thread = capture->thread;
  if (!thread.threadRunning.load() || thread.capturing.load()) return false;
  // A new document first: a modified one may be saved, or the Run called off.
  if (!CaptureActive() && !SaveModified()) return false;
  listener.EndAutomaticExport();
  doc.ClearDocument();
  listener.Changed(SessionListener::kTitle | SessionListener::kViews);

  std::string note;
  if (!recordConfigSettled) {
    std::string base;
    if (!externalRecordName.empty() || settings.recordDoNotAskAgain) {
      base = listener.TakeRecordName(true);
    } else {
      if (!listener.EditRecordFileSettings()) return false;
      base = listener.TakeRecordName(false);
    }
    note = capture->SetConfig(qv::CaptureConfigFromSettings(settings, base, externalRecordName));
    // Never over an earlier capture without the user's word.
    if (!ChooseFreeRecordName(unattendedFailure, note)) {
      listener.Changed(SessionListener::kCommands | SessionListener::kReadouts);
      return false;
    }
  }
  std::string error;
  if (!capture->Run(error)) {
    const auto tell = [this, error] {
      listener.ShowMessage(error);
      listener.EditRecordFileSettings();
    };
    if (unattendedFailure != nullptr) {
      // The program that asked gets the reason now; the view shows it once the request is answered.
      *unattendedFailure = error.empty() ? std::string("The capture did not start.") : error;
      if (!error.empty()) listener.Post(tell);
    } else if (!error.empty()) {
      tell();
    }
    listener.Changed(SessionListener::kCommands | SessionListener::kReadouts);
    return false;
  }
  captureFailure.clear();
  Status(note.empty() ? IdleStatusText() : note);
  listener.Changed(SessionListener::kTitle | SessionListener::kCommands | SessionListener::kReadouts);
  return true;
}

bool CSessionController::ChooseFreeRecordName(std::string* unattendedFailure, std::string& note) {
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
    listener.ShowMessage(plan.failure);
    return false;
  }
  if (plan.step == Step::kAsk) {
    SessionQuestion q;
    q.kind = SessionQuestion::Kind::kReplaceRecord;
    const std::string folder = writer.RecordFolder();
    q.text = config.multiFile ? "Record files \"" + plan.taken + "\" already exist in " + folder + "."
                              : "The record file \"" + plan.taken + "\" already exists in " + folder + ".";
    q.next = plan.next;
    q.detail = plan.next.empty()
                   ? std::string("No other free name is left. Replace it?")
                   : "Replace it, or record into \"" + plan.next + config.extension + "\" instead?";
    const SessionAnswer answer = listener.Ask(q);
    if (answer == SessionAnswer::kReplace) return true;
    if (plan.next.empty() || answer != SessionAnswer::kUseNext) return false;
  }
  fresh.record = qv::WithNextRecordName(fresh.record, plan);
  capture->SetConfig(fresh);  // the name came from a safe one: no note of its own
  note = note.empty() ? plan.movedNote : note + ' ' + plan.movedNote;
  return true;
}

void CSessionController::Stop() {
  if (!capture) return;
  capture->Stop();
  listener.Changed(SessionListener::kCommands | SessionListener::kReadouts);
}

void CSessionController::Clear() {
  if (!capture) return;
  if (capture->thread.capturing.load()) {
    // The capture stops; the next one starts on a later tick with a new document and record file.
    capture->Clear();
  } else {
    NewDocument();
  }
  listener.Changed(SessionListener::kCommands | SessionListener::kReadouts);
}

void CSessionController::ApplyRecordSettings() {
  if (capture) {
    capture->ApplyRecordSettings(settings);
  } else {
    std::lock_guard<std::recursive_mutex> lock(doc.store.Lock());
    doc.store.RefreshLimits(qv::MakeStoreLimits(settings));
  }
  listener.Changed(SessionListener::kViews);
}

// ---- The tick.

void CSessionController::Tick() {
  // While a worker decodes, nothing but the connection check may run: the views and the status line belong
  // to the decode until it ends.
  if (loading) {
    CheckConnectionStep();
    return;
  }
  if (capture) {
    CaptureTick();
    return;
  }
  CheckConnectionStep();
  DriverPromptStep();
  Status(IdleStatusText());
  listener.Changed(SessionListener::kRows | SessionListener::kCommands);
}

void CSessionController::CheckConnectionStep() {
  const bool was = connected;
  if (capture)
    connected = capture->connection.CheckConnection(capture->Config().sampleIntervalMs);
  else
    connected = checkConnection ? checkConnection() : false;
  if (connected != was) listener.Changed(SessionListener::kViews);
}

void CSessionController::DriverPromptStep() {
  // Every tick: a probe seen switches the prompt off for good; one present but closed to this user is what
  // the prompt is for.
  qv::ProbeAccess access = qv::ProbeAccess::kAbsent;
  if (connected)
    access = qv::ProbeAccess::kAccessible;
  else if (capture && capture->connection.AccessDenied())
    access = qv::ProbeAccess::kDenied;
  if (driverPrompt.OnTick(access, listener.DialogOpen(), settings, driverInstalled))
    listener.DriverPromptDue();
}

void CSessionController::DriverPromptClosed(bool doNotAskAgain) {
  driverPrompt.OnPromptClosed(doNotAskAgain, settings);
}

std::string CSessionController::IdleStatusText() const {
  qv::SessionStatusFacts f;
  f.recording = Recording();
  if (f.recording) f.capturingText = capture->CapturingStatusText();
  f.connected = connected;
  if (!loading) {
    const CCaptureStore& store = doc.store;
    f.messages = static_cast<uint64_t>(store.PacketCount());
    f.samples = static_cast<uint64_t>(store.SampleCount());
    f.displayed = listener.DisplayedMessages();
  }
  return qv::SessionStatusText(f);
}

void CSessionController::CaptureTick() {
  if (inTick) return;
  inTick = true;
  const bool wasConnected = connected;
  lastReport = capture->Tick();
  const qv::TickReport& report = lastReport;
  connected = capture->IsConnected();
  if (report.connectionChanged || connected != wasConnected) {
    captureFailure.clear();  // the connection line says more now
    listener.Changed(SessionListener::kViews);
  }
  DriverPromptStep();

  if (!report.failure.empty()) captureFailure = "Recording stopped: " + report.failure;
  if (!report.statusText.empty()) {
    // An early end stays on the status line until the next Run or a change of the connection.
    const bool idle = !capture->thread.capturing.load();
    Status(idle && !captureFailure.empty() ? captureFailure : IdleStatusText());
  }
  // A rotation has moved the document to the next record file: the title follows.
  unsigned changes = SessionListener::kRows | SessionListener::kCommands | SessionListener::kReadouts;
  if (report.redraw) changes |= SessionListener::kTitle | SessionListener::kViews;
  listener.Changed(changes);

  if (!report.message.empty()) listener.ShowMessage(report.message);
  if (!report.decodeStop.empty()) listener.ShowMessage(report.decodeStop);
  if (!report.failure.empty()) {
    Status(captureFailure);
    listener.ShowMessage(captureFailure);
  }
  inTick = false;
  if (report.runRequested) Run();
}

// ---- Probe commands.

int CSessionController::CcTerminationState(int line) const {
  return capture && capture->IsConnected() ? capture->connection.CcTerminationState(line) : -1;
}

bool CSessionController::SetCcTermination(int line, int code) {
  return capture && capture->connection.SetCcTermination(line, code);
}

void CSessionController::EnterFirmwareUpdateMode() {
  if (capture) capture->connection.EnterFirmwareUpdateMode();
}

// The connection keeps what it read from the probe it has, or last refused; empty without a probe.
std::string CSessionController::FirmwareText() const {
  return capture ? capture->connection.Identity().firmwareText : std::string();
}

std::string CSessionController::SerialText() const {
  return capture ? capture->connection.Identity().serialText : std::string();
}

bool CSessionController::FirmwareRefused() const { return capture && capture->connection.FirmwareRefused(); }

// ---- The automatic export.

bool CSessionController::StartAutomaticExport(std::string& reason) {
  reason.clear();
  if (loading) {
    reason = "a record file is being opened";
    return false;
  }
  // A running capture may trim the lists the export walks.
  if (CaptureActive()) {
    reason = "a capture is running";
    return false;
  }
  if (doc.RecordFilePath().empty()) {
    reason = "the document has no record file";
    return false;
  }
  return listener.StartAutomaticExport(reason);
}
