#pragma once
// What a session controller tells its views, and the few questions it asks them. The window implements it
// over widgets and dialogs; tests and the command line implement it over plain values.
//
// Threads: every call comes on the thread that drives the controller (the UI thread), except
// ConnStateChanged, which comes from the capture thread.
#include <cstdint>
#include <functional>
#include <string>

#include "core/remote/remote_target.h"

namespace qv {

// A question with buttons; the answer is the button's place in `buttons` (escape: `cancel`).
struct SessionQuestion {
  enum class Kind {
    kSaveChanges,         // Yes (save), No (discard), Cancel
    kStopCaptureToClose,  // Yes (stop and close), No
    kReplaceRecord,       // Replace, Use "next" (when offered), Cancel
  };
  Kind kind = Kind::kSaveChanges;
  std::string text;
  std::string detail;  // the informative line under the text, or empty
  std::string next;    // kReplaceRecord: the free name offered, empty when none is left
};
enum class SessionAnswer { kYes, kNo, kCancel, kReplace, kUseNext };

class SessionListener {
 public:
  // What changed since the last report, as a set of these bits.
  enum Change : unsigned {
    kTitle = 1,         // the document's name or its modified mark
    kViews = 2,         // every view repaints
    kCommands = 4,      // enabling rules and check marks
    kReadouts = 8,      // the control strip's buttons and readouts
    kRows = 16,         // the list appends what the store gained
    kCleared = 32,      // the document was cleared: views let go of its packets first
    kOpenStarted = 64,  // a worker decodes into the document: no view may read it until Opened
    kNamed = 128        // the document belongs to its path now (Save As): the recently-used list takes it
  };

  virtual ~SessionListener() = default;
  // A view shows what it needs of these; the ones it does not override are ignored, and the questions it
  // does not override are answered "Cancel".
  virtual void Changed(unsigned /*changes*/) {}
  virtual void ShowStatus(const std::string& /*text*/) {}
  virtual void ShowMessage(const std::string& /*text*/) {}
  // An open has ended (on the controller's thread, also after a background open).
  virtual void Opened(const std::string& /*path*/, bool /*ok*/) {}
  // An open was refused by the record-file check before anything was closed: the document is as it was.
  virtual void OpenRefused(const std::string& /*path*/) {}
  virtual SessionAnswer Ask(const SessionQuestion& /*question*/) { return SessionAnswer::kCancel; }
  // Save As: the target chosen (empty: cancelled).
  virtual std::string ChooseSavePath(const std::string& /*suggested*/) { return {}; }
  // The record-name side of a Run: the "Record File Settings" dialog (true when confirmed), and the record
  // base name it holds (`refresh`: the name time becomes now).
  virtual bool EditRecordFileSettings() { return false; }
  virtual std::string TakeRecordName(bool /*refresh*/) { return {}; }
  // How many messages the view's display filter lets through; -1 while it shows every message.
  virtual int64_t DisplayedMessages() const { return -1; }
  // Whether a dialog or message box of the view is up (the driver prompt waits for it to close).
  virtual bool DialogOpen() const { return false; }
  // The driver-install prompt is due; the view answers with DriverPromptClosed.
  virtual void DriverPromptDue() {}
  // The automatic export's view: start it (false with the reason), or abort a running one and wait.
  virtual bool StartAutomaticExport(std::string& reason) {
    reason = "nothing here can export";
    return false;
  }
  virtual void EndAutomaticExport() {}
  // Runs `task` later on the controller's thread (a background open's end, from the worker).
  virtual void Post(std::function<void()> task) = 0;
  // Capture thread: VBUS appeared or went away.
  virtual void ConnStateChanged(const ConnStateChange& /*change*/) {}
  // The window should close now (a close asked during a background open, once it has ended).
  virtual void CloseDue() {}
};

}  // namespace qv
