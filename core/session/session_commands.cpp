// The session's commands: the document's New, Save and Save As, the capture's Run, Stop and Clear, and the
// probe commands (CC terminations, firmware-update mode). A new probe command is one row here.
#include <algorithm>

#include "core/session/command_ids.h"
#include "core/session/command_row.h"
#include "core/session/session_controller.h"

using namespace qv::cmd;
using namespace qv::rules;

namespace qv {

// canRun is checked first: a row with no handler, or whose owner is not ready, shows disabled
// whatever its rule says. A null rule adds no further condition.
bool CommandEnabled(const CommandSpec& command, const CommandFacts& facts, bool canRun) {
  return canRun && (command.enabled == nullptr || command.enabled(facts, command.id));
}

// A null check rule means the command is never shown checked.
bool CommandChecked(const CommandSpec& command, const CommandFacts& facts) {
  return command.checked != nullptr && command.checked(facts, command.id);
}

}  // namespace qv

namespace {

using qv::CommandFacts;

// Run needs a connected probe on top of the idle, not-capturing state.
bool CanRun(const CommandFacts& f, int id) { return IdleNotCapturing(f, id) && f.connected; }
bool Capturing(const CommandFacts& f, int) { return f.captureActive; }
bool HasSamples(const CommandFacts& f, int) { return f.hasSamples; }
bool ProbeAnswers(const CommandFacts& f, int) { return f.probeTakesCommands; }
// A CC termination command's line (0 or 1) and its place in the line's six.
int CcLine(int id) { return id >= kCc2None ? 1 : 0; }
int CcIndex(int id) { return id - (CcLine(id) == 0 ? kCc1None : kCc2None); }
// Checks the entry whose code equals the termination reported for its line.
bool CcTerminationIs(const CommandFacts& f, int id) {
  return f.ccTermination[CcLine(id)] == kCcTerminationCode[CcIndex(id)];
}

}  // namespace

// The table is a function-local static, built on the first call. BindCommands stores pointers into
// its specs, so it must outlive every bound command.
std::span<const qv::CommandRow<CSessionController>> CSessionController::CommandTable() {
  using S = CSessionController;
  using Row = qv::CommandRow<S>;
  // This is the ready rule for Run, Stop and Clear: without a probe their rows show disabled.
  constexpr auto kProbe = [](const S& s) { return s.HasProbe(); };
  // One handler serves all twelve CC rows: the id gives both the line and the termination code to
  // send.
  constexpr auto kCc = [](S& s, int id) { s.SetCcTermination(CcLine(id), kCcTerminationCode[CcIndex(id)]); };
  // Rows that omit the ready member keep null. New, Save, Save As, the CC rows and firmware mode
  // therefore count as always ready, and their enabling rules alone decide.
  static const Row kTable[] = {
      {{kFileNew, "&New\tCtrl+N", "Ctrl+N", "Create a new document", "New", IdleNotCapturing, nullptr},
       [](S& s, int) { s.NewDocument(); }},
      {{kFileSave, "&Save\tCtrl+S", "Ctrl+S", "Save the active document", "Save", HasRecordFile, nullptr},
       [](S& s, int) { s.SaveDocument(); }},
      {{kFileSaveAs, "Save &As...", nullptr, "Save the record file with a new name", "Save As", HasRecordFile,
        nullptr},
       [](S& s, int) { s.SaveDocumentAsChosen(); }},
      {{kRun, "&Run\tCtrl+R", "Ctrl+R", "Start Recording", "Start", CanRun, nullptr},
       [](S& s, int) { s.Run(); },
       kProbe},
      {{kStop, "&Stop\tCtrl+P", "Ctrl+P", "Stop Recording", "Stop", Capturing, nullptr},
       [](S& s, int) { s.Stop(); },
       kProbe},
      {{kClear, "&Clear\tCtrl+D", "Ctrl+D", "Clear Recorded Data", "Clear", HasSamples, nullptr},
       [](S& s, int) { s.Clear(); },
       kProbe},
      {{kCc1None + 0, "CC1 None", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc1None + 1, "CC1 Rp (Default USB Power)", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs},
       kCc},
      {{kCc1None + 2, "CC1 Rp (1.5A @ 5V)", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc1None + 3, "CC1 Rp (3.0A @ 5V)", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc1None + 4, "CC1 Rd", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc1None + 5, "CC1 Ra", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc2None + 0, "CC2 None", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc2None + 1, "CC2 Rp (Default USB Power)", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs},
       kCc},
      {{kCc2None + 2, "CC2 Rp (1.5A @ 5V)", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc2None + 3, "CC2 Rp (3.0A @ 5V)", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc2None + 4, "CC2 Rd", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kCc2None + 5, "CC2 Ra", nullptr, nullptr, nullptr, ProbeAnswers, CcTerminationIs}, kCc},
      {{kFirmwareUpdateMode, "Enter FW Update Mode", nullptr, nullptr, nullptr, ProbeAnswers, nullptr},
       [](S& s, int) { s.EnterFirmwareUpdateMode(); }},
  };
  // The array converts to a span over its static storage, which stays valid after the return.
  return kTable;
}
