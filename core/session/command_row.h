#pragma once
// A command as its owner registers it. Every owner of commands (the session controller, the window) keeps
// one table of rows: id, menu text, key, prompt, tooltip, enabling rule, check rule, and its handler; the
// window's router turns the rows of all owners into actions. The rules are pure functions of CommandFacts,
// tested without a window. No Qt here.
#include <functional>
#include <span>
#include <vector>

namespace qv {

// What the enabling rules and check marks read. The window fills it; the document facts are false while a
// worker decodes into the document.
struct CommandFacts {
  bool loading = false;        // a worker decodes a record file into the document
  bool captureActive = false;  // a live capture is recording
  bool connected = false;      // a probe answers
  bool hasPath = false;        // the document belongs to a record file
  bool hasSamples = false;     // the document holds VBUS samples
  bool graphVisible = false;
  bool toolBarVisible = false;
  bool statusBarVisible = false;
  bool displayFiltersOn = false;
  bool messageAutoScroll = false;
  bool findWrapAround = false;
  bool decodeTolerant = false;
  bool graphShowPlots = false;
  bool graphShowPDPackets = false;
  bool graphAutoScroll = false;
  bool probeTakesCommands = false;  // a probe is connected: CC terminations and firmware mode can be sent
  int ccTermination[2] = {-1, -1};  // the termination code each CC line has; -1 unknown
  int recentCount = 0;              // entries in the recently-used list
};

// A rule gets the facts and the id it is asked for (one rule serves a range of ids).
using CommandRule = bool (*)(const CommandFacts& facts, int id);

struct CommandSpec {
  int id;
  const char* text;     // menu text; what follows the tab is the key shown in the menu
  const char* key;      // the accelerator, or null
  const char* prompt;   // the status line while the command is highlighted, or null
  const char* tooltip;  // the toolbar tooltip, or null
  CommandRule enabled;  // null: enabled whenever it can run
  CommandRule checked;  // null: the command has no check mark
};

// The rules more than one owner's rows use. The document is only read while no worker decodes into it, and
// a running capture owns it.
namespace rules {
inline bool Idle(const CommandFacts& f, int) { return !f.loading; }
inline bool IdleNotCapturing(const CommandFacts& f, int) { return !f.loading && !f.captureActive; }
inline bool HasRecordFile(const CommandFacts& f, int id) { return IdleNotCapturing(f, id) && f.hasPath; }
inline bool NotCapturing(const CommandFacts& f, int) { return !f.captureActive; }
}  // namespace rules

// One row of an owner's table: the spec, the handler, and whether the owner has what the handler needs
// (null: always). A command that cannot run shows disabled.
template <class Owner>
struct CommandRow {
  CommandSpec spec;
  void (*run)(Owner& owner, int id);
  bool (*ready)(const Owner& owner) = nullptr;
};

// A row bound to its owner, as the router holds it.
struct BoundCommand {
  const CommandSpec* spec;
  std::function<void(int id)> run;
  std::function<bool()> ready;
};

template <class Owner>
void BindCommands(Owner& owner, std::span<const CommandRow<Owner>> rows, std::vector<BoundCommand>& out) {
  for (const CommandRow<Owner>& row : rows) {
    BoundCommand bound{&row.spec, {}, {}};
    if (row.run != nullptr) bound.run = [&owner, run = row.run](int id) { run(owner, id); };
    if (row.ready != nullptr) bound.ready = [&owner, ready = row.ready] { return ready(owner); };
    out.push_back(std::move(bound));
  }
}

// Whether a command is enabled; `canRun` says whether anything would run.
bool CommandEnabled(const CommandSpec& command, const CommandFacts& facts, bool canRun);
// The check mark of a checkable command (false for the others).
bool CommandChecked(const CommandSpec& command, const CommandFacts& facts);

}  // namespace qv
