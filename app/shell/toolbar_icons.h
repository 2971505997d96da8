#pragma once
// The pictures of the toolbar buttons and of the window, drawn at run time so that they scale and need no
// image files.
#include <QIcon>

namespace qv {

// The picture of a toolbar command (an id of command_ids.h); an empty icon for other ids.
QIcon ToolbarIcon(int commandId);
QIcon ApplicationIcon();

}  // namespace qv
