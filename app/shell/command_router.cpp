// The registered commands turned into actions, and the routing of a triggered action to its handler.
#include "app/shell/command_router.h"

#include <QAction>

#include "app/shell/main_frame.h"
#include "app/shell/toolbar_icons.h"

CCommandRouter::CCommandRouter(CMainFrame& frame, std::vector<qv::BoundCommand> bound)
    : frame(frame), commands(std::move(bound)) {
  for (const qv::BoundCommand& command : commands) {
    const qv::CommandSpec& spec = *command.spec;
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

const qv::BoundCommand* CCommandRouter::Find(int commandId) const {
  for (const qv::BoundCommand& command : commands)
    if (command.spec->id == commandId) return &command;
  return nullptr;
}

bool CCommandRouter::CanRun(int commandId) const {
  const qv::BoundCommand* command = Find(commandId);
  return command != nullptr && command->run && (!command->ready || command->ready());
}

void CCommandRouter::Dispatch(int commandId) {
  // A disabled action does not trigger; a key or a button reaching here still needs what the handler needs.
  if (CanRun(commandId)) Find(commandId)->run(commandId);
}

void CCommandRouter::Refresh(const qv::CommandFacts& facts) {
  for (const qv::BoundCommand& command : commands) {
    QAction* action = Action(command.spec->id);
    action->setEnabled(qv::CommandEnabled(*command.spec, facts, CanRun(command.spec->id)));
    if (command.spec->checked != nullptr) action->setChecked(qv::CommandChecked(*command.spec, facts));
  }
}
