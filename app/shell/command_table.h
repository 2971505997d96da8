#pragma once
// The main window's commands as one list: the session's rows (core/session/session_commands.cpp) and the
// window's own (command_table.cpp), plus the menus and the toolbar laid out from their ids. Adding a window
// command is one row in the window's table and its id in a menu or the toolbar. This header has no Qt.
#include <span>
#include <vector>

#include "core/session/command_row.h"

namespace qv {

// Every command the window shows, the session's first.
std::vector<CommandSpec> CommandTable();
const CommandSpec* FindCommand(int id);

// The menu bar: each menu's title and command ids, 0 for a separator.
struct MenuSpec {
  const char* title;
  std::span<const int> ids;
};
std::span<const MenuSpec> MenuLayout();
// The toolbar buttons in order, 0 for a separator.
std::span<const int> ToolBarLayout();

}  // namespace qv
