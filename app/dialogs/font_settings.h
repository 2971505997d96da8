#pragma once
// Font Settings: the font dialog of the message list (and the detail panes) and of the graph, and the
// conversion between a stored font description (qv::LogFont, 92 bytes) and a QFont.
#include <QFont>
#include <QString>

#include "core/settings/log_font.h"

class QWidget;

namespace qv {

// A negative height is the character height in pixels, a positive one the cell height (character plus
// internal leading); 0 keeps the default size. Weight 0 keeps the default weight.
QFont LogFontToQFont(const LogFont& lf);
// The character height is stored (negative), in pixels at the screen's logical resolution.
LogFont QFontToLogFont(const QFont& font);

// Shows the font dialog on `font`; on OK `font` takes the choice and the result is true.
bool ChooseFont(QWidget* parent, QFont& font, const QString& title = QStringLiteral("Font Settings"));

}  // namespace qv
