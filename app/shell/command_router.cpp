// The command table turned into actions, and the routing of a triggered action to its handler.
#include "app/shell/command_router.h"

#include <QAction>

#include "app/shell/command_table.h"
#include "app/shell/main_frame.h"
#include "app/shell/toolbar_icons.h"

CCommandRouter::CCommandRouter(CMainFrame& frame) : frame(frame) {
  for (const qv::CommandSpec& spec : qv::CommandTable()) {
    auto* action = new QAction(QString::fromUtf8(spec.text), &frame);
    if (spec.key != nullptr) action->setShortcut(QKeySequence(QString::fromLatin1(spec.key)));
    if (spec.prompt != nullptr) action->setStatusTip(QString::fromUtf8(spec.prompt));
    if (spec.tooltip != nullptr) action->setToolTip(QString::fromUtf8(spec.tooltip));
    action->setCheckable(spec.checked != nullptr);
    action->setIcon(qv::ToolbarIcon(spec.id));
    action->setIconVisibleInMenu(false);
    action->setData(spec.id);
    const int id = spec.id;
    // The check mark follows the state, not the click: the state decides it in the next refresh.
    QObject::connect(action, &QAction::triggered, &frame, [&frame, this, id] {
      Dispatch(id);
      frame.UpdateCommandStates();
    });
    actions[id] = action;
    frame.addAction(action);
  }
}

QAction* CCommandRouter::Action(int commandId) const {
  const auto it = actions.find(commandId);
  return it == actions.end() ? nullptr : it->second;
}

void CCommandRouter::SetHandler(int commandId, std::function<void()> handler) {
  if (handler)
    handlers[commandId] = std::move(handler);
  else
    handlers.erase(commandId);
}

bool CCommandRouter::HasHandler(int commandId) const {
  if (handlers.count(commandId) != 0) return true;
  const qv::CommandSpec* spec = qv::FindCommand(commandId);
  return spec != nullptr && spec->handler != nullptr;
}

void CCommandRouter::Dispatch(int commandId) {
  const auto handler = handlers.find(commandId);
  if (handler != handlers.end()) {
    handler->second();
    return;
  }
  const qv::CommandSpec* spec = qv::FindCommand(commandId);
  if (spec != nullptr && spec->handler != nullptr) spec->handler(frame, commandId);
}

void CCommandRouter::Refresh(const qv::CommandFacts& facts) {
  for (const qv::CommandSpec& spec : qv::CommandTable()) {
    QAction* action = Action(spec.id);
    action->setEnabled(qv::CommandEnabled(spec, facts, HasHandler(spec.id)));
    if (spec.checked != nullptr) action->setChecked(qv::CommandChecked(spec, facts));
  }
}
