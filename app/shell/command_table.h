#pragma once
// The main window's command table: one row per command with its menu text, key, prompt, tooltip, handler,
// enabling rule and check rule, plus the menus and the toolbar laid out from it. Adding a command is one
// row here and its id in a menu or the toolbar.
//
// The rules are pure functions of CommandFacts, the few facts the window reads before it asks them, so they
// are tested without a window. This header has no Qt.
#include <span>

class CMainFrame;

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
  bool decodeTolerant = false;
  bool graphShowPlots = false;
  bool graphShowPDPackets = false;
  bool graphAutoScroll = false;
  bool ccSettable = false;          // the CC terminations can be sent
  int ccTermination[2] = {-1, -1};  // the termination code each CC line has; -1 unknown
  int recentCount = 0;              // entries in the recently-used list
};

// A rule gets the facts and the id it is asked for (one rule serves a range of ids).
using CommandRule = bool (*)(const CommandFacts& facts, int id);
using CommandHandler = void (*)(CMainFrame& frame, int id);

struct CommandSpec {
  int id;
  const char* text;     // menu text; what follows the tab is the key shown in the menu
  const char* key;      // the accelerator, or null
  const char* prompt;   // the status line while the command is highlighted, or null
  const char* tooltip;  // the toolbar tooltip, or null
  // The window's own handler, or null when it is set at run time (CMainFrame::SetCommandHandler). A command
  // with neither shows disabled.
  CommandHandler handler;
  CommandRule enabled;  // null: enabled whenever it has a handler
  CommandRule checked;  // null: the command has no check mark
};

std::span<const CommandSpec> CommandTable();
const CommandSpec* FindCommand(int id);

// Whether a command is enabled; `hasHandler` says whether anything would run.
bool CommandEnabled(const CommandSpec& command, const CommandFacts& facts, bool hasHandler);
// The check mark of a checkable command (false for the others).
bool CommandChecked(const CommandSpec& command, const CommandFacts& facts);

// The menu bar: each menu's title and command ids, 0 for a separator.
struct MenuSpec {
  const char* title;
  std::span<const int> ids;
};
std::span<const MenuSpec> MenuLayout();
// The toolbar buttons in order, 0 for a separator.
std::span<const int> ToolBarLayout();

}  // namespace qv
