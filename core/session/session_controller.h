#pragma once
// CSessionController: one session of the program without a window. It owns the document and its life
// (New, Open in place or on a worker, Save, Save As, the save prompt, closing), the live capture (the
// probe, Run/Stop/Clear, the record-name choice, the one-second tick and its report), the probe commands,
// the rules of the automatic export and the requests of other programs. Views learn what changed through
// one qv::SessionListener and ask through the methods here; the window, the session-bus adapter and the
// command line drive the same controller.
//
// Threads: every method runs on one thread (the UI thread). A background open decodes on a worker while
// IsLoading(); nothing reads the document then. CCaptureThread documents what the capture thread shares.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "core/capture/pl_doc.h"
#include "core/device/capture_control.h"
#include "core/device/probe_link.h"
#include "core/device/record_file_io.h"
#include "core/session/command_row.h"
#include "core/session/session_listener.h"
#include "core/tools/driver_prompt_model.h"

namespace qv {
struct AppSettings;
}

class CSessionController {
 public:
  CSessionController(qv::AppSettings& settings, qv::SessionListener& listener);
  ~CSessionController();
  CSessionController(const CSessionController&) = delete;
  CSessionController& operator=(const CSessionController&) = delete;

  // The session's commands (session_commands.cpp): New, Save, Save As, Run, Stop, Clear and the probe
  // commands; the window binds them to this session.
  static std::span<const qv::CommandRow<CSessionController>> CommandTable();

  CPLDoc& Document() { return doc; }
  const CPLDoc& Document() const { return doc; }

  // ---- The document. Each asks to save a modified document first (cancel: nothing happens, false).
  bool NewDocument();
  // Opens and decodes a record file; a file of at least backgroundOpenBytes decodes on a worker and the
  // result follows later (Opened). False when cancelled or when the file could not be read.
  bool OpenDocumentFile(const std::string& path);
  // The first record file of a session that holds nothing yet (a window's file named as it starts): when it
  // decodes on a worker it starts at once, before the views exist, and true is returned. Nothing is
  // reported then: the views find the session loading, and Opened follows as for any background open (a
  // file the worker's check refuses comes back as Opened(path, false) and its message). Otherwise false,
  // and nothing happened: open it with OpenDocumentFile once the views exist.
  bool StartOpenBeforeViews(const std::string& path);
  bool SaveDocument();                             // onto the document path (Save As without one)
  bool SaveDocumentAs(const std::string& target);  // the document path becomes target
  // Save As with the target chosen by the view; ".plc" is added to a name without an extension.
  bool SaveDocumentAsChosen();
  // The save prompt for a modified document; false when the user cancelled.
  bool SaveModified();
  bool IsLoading() const { return loading; }
  // Nothing to show: no decode under way, no capture, no messages and no samples (the empty window's state).
  bool HoldsNothing() const;
  int64_t backgroundOpenBytes = int64_t{8} << 20;
  // The document's file name, "Untitled" without one.
  std::string DocumentTitle() const;
  // Closing: true when the session may end now (the capture is finished then). During a background open
  // the close waits for its end (CloseDue); during a recording the user is asked first.
  bool RequestClose();
  // The end of the session's views: a background open is waited for, an automatic export aborted, and a
  // running capture finishes its record file before the capture thread ends.
  void Shutdown();

  // ---- The live capture. AttachProbe hands the session the probe it captures from and starts the capture
  // thread; `io` replaces the record file under the writer (tests). Without a probe the capture commands
  // have nothing to run and checkConnection decides the connection.
  void AttachProbe(std::unique_ptr<qv::ProbeLink> link, std::unique_ptr<qv::RecordFileIo> io = nullptr);
  bool HasProbe() const { return probeLink != nullptr; }
  // The attached probe is the built-in simulated one.
  bool ProbeSimulated() const;
  CCaptureControl* Capture() const { return capture.get(); }
  // Run: new document, record base name, first record file, capturing. False when nothing started.
  bool Run();
  // The caller has settled the record configuration on the capture itself (the command line: its name,
  // extension and replace rule from its options): Run takes it as it is, with no prompt and no name choice.
  bool recordConfigSettled = false;
  // Run for another program: it never waits on a prompt. False with the reason when nothing started (a
  // record file that cannot be created is also shown, after the caller has its answer).
  bool RunUnattended(std::string& failure);
  // The record file name another program set, without ".plc" (empty: none). While it is set, Run takes it
  // for every record file without asking for a name.
  void SetExternalRecordName(const std::string& name) { externalRecordName = name; }
  const std::string& ExternalRecordName() const { return externalRecordName; }
  void Stop();
  void Clear();
  // Record Settings confirmed: the capture (or the store) takes the new limits.
  void ApplyRecordSettings();
  // Finishes a running capture's record file and ends the capture thread.
  void CloseCapture();

  // ---- The one-second tick.
  void Tick();
  // The capture's report of the last tick that had a probe.
  const qv::TickReport& LastTickReport() const { return lastReport; }
  bool IsConnected() const { return connected; }
  // Connected, capture thread running, no exit requested, capturing, no stop requested.
  bool CaptureActive() const;
  bool Recording() const;
  // What the status line says when no progress is shown: the capture's line, what the document holds, or
  // the connection's (qv::SessionStatusText).
  std::string IdleStatusText() const;
  // The connection without a probe (tests); false when not set.
  std::function<bool()> checkConnection;
  // Whether the probe's driver is installed already (no prompt then).
  std::function<bool()> driverInstalled;
  // The view's answer to DriverPromptDue (the prompt is due at most once per run, see CDriverPromptModel).
  void DriverPromptClosed(bool doNotAskAgain);

  // ---- Probe commands.
  // A probe answers: the commands below reach it (without one they would do nothing, so they are disabled).
  bool ProbeTakesCommands() const { return capture != nullptr && capture->IsConnected(); }
  // The termination code a CC line has; -1 unknown or no probe.
  int CcTerminationState(int line) const;
  bool SetCcTermination(int line, int code);
  void EnterFirmwareUpdateMode();
  // The probe's firmware and serial texts as last read, and whether the firmware was refused.
  std::string FirmwareText() const;
  std::string SerialText() const;
  bool FirmwareRefused() const;

  // ---- The automatic export (another program's request): refused while a file decodes, while a capture
  // runs (it may trim what the export reads) or without a record file; the view runs it.
  bool StartAutomaticExport(std::string& reason);

 private:
  bool StartRun(std::string* unattendedFailure);
  bool ChooseFreeRecordName(std::string* unattendedFailure, std::string& note);
  void CheckConnectionStep();
  void DriverPromptStep();
  void CaptureTick();
  // The decode on the worker; `check` is the caller's check of the file (none: the worker checks it), and
  // `announce` tells the views (kOpenStarted) before it starts.
  void StartBackgroundOpen(const std::string& path, std::optional<qv::RecordFileCheck> check, bool announce);
  // A regular file of at least backgroundOpenBytes.
  bool OpensOnWorker(const std::string& path) const;
  void FinishOpen(const std::string& path, bool ok);
  void InstallDocumentHooks();
  void Status(const std::string& text) { listener.ShowStatus(text); }

  qv::AppSettings& settings;
  qv::SessionListener& listener;
  CPLDoc doc;
  bool connected = false;
  CDriverPromptModel driverPrompt;

  // The probe link outlives the control that reads it; both go before the document.
  std::unique_ptr<qv::ProbeLink> probeLink;
  std::unique_ptr<CCaptureControl> capture;
  std::string externalRecordName;
  std::string captureFailure;  // why the last capture ended early; shown while idle until Run or reconnection
  bool inTick = false;         // a message box shown by the tick lets the timer fire again
  qv::TickReport lastReport;

  // Background open: the worker, and a close that waits for it.
  std::thread openWorker;
  bool loading = false;
  bool closeAfterLoad = false;
  std::function<bool(uint64_t&, uint64_t&)> parkedGraphMarkers;  // the view's hook, away while loading
};
