#pragma once
// CCommandRouter: the main window's commands as actions. It makes one QAction per row of the command table
// (command_table.h), runs a triggered command's handler, and sets enabled states and check marks from the
// table's rules. A handler set at run time (commands whose dialog or device side is added to the window)
// takes the place of the window's own.
//
// Threads: UI thread.
#include <functional>
#include <map>

class QAction;
class CMainFrame;

namespace qv {
struct CommandFacts;
}

class CCommandRouter {
 public:
  // The actions belong to the frame and are added to it, so their keys work while the menu bar is hidden.
  explicit CCommandRouter(CMainFrame& frame);

  QAction* Action(int commandId) const;
  // A null handler takes a run-time handler away again.
  void SetHandler(int commandId, std::function<void()> handler);
  bool HasHandler(int commandId) const;
  void Dispatch(int commandId);
  void Refresh(const qv::CommandFacts& facts);

 private:
  CMainFrame& frame;
  std::map<int, QAction*> actions;
  std::map<int, std::function<void()>> handlers;
};
