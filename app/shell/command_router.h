#pragma once
// CCommandRouter: the main window's commands as actions. It makes one QAction per command its owners
// registered (the session's rows and the window's, qv::BoundCommand), runs a triggered command's handler,
// and sets enabled states and check marks from the rows' rules.
//
// Threads: UI thread.
#include <map>
#include <vector>

#include "core/session/command_row.h"

class QAction;
class CMainFrame;

class CCommandRouter {
 public:
  // The actions belong to the frame and are added to it, so their keys work while the menu bar is hidden.
  CCommandRouter(CMainFrame& frame, std::vector<qv::BoundCommand> commands);

  QAction* Action(int commandId) const;
  // Whether the command has a handler and its owner has what the handler needs.
  bool CanRun(int commandId) const;
  void Dispatch(int commandId);
  void Refresh(const qv::CommandFacts& facts);

 private:
  const qv::BoundCommand* Find(int commandId) const;

  CMainFrame& frame;
  std::vector<qv::BoundCommand> commands;
  std::map<int, QAction*> actions;
};
