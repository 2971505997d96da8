/*
 * Converts between a stored font description (LogFont) and a QFont, and shows the font dialog.
 * Reading a LogFont maps its face name, weight, style flags and signed height onto the QFont.
 * Writing one always stores the character height as a negative pixel count. Point sizes are turned
 * into pixels at the primary screen's logical resolution.
 */
#include "app/dialogs/font_settings.h"

#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// Falls back to 96 dpi when there is no primary screen or it reports a non-positive resolution, so
// the point-to-pixel conversion never divides by or multiplies with zero.
double LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  return dpi > 0 ? dpi : 96.0;
}

}  // namespace

QFont LogFontToQFont(const LogFont& lf) {
  QFont font;
  const QString face = QString::fromStdString(lf.FaceName());
  if (!face.isEmpty()) font.setFamilies({face});
  // QFont::Weight runs from 1 to 1000, so a stored weight outside that range is clamped before the
  // cast.
  if (lf.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight, 1, 1000)));
  font.setItalic(lf.italic != 0);
  font.setUnderline(lf.underline != 0);
  font.setStrikeOut(lf.strikeOut != 0);
  // A stored height comes from outside: keep it within what a font engine accepts.
  constexpr int kMaxPixels = 1000;
  if (lf.height < 0) {
    // The height is negated in 64 bits so the most negative int cannot overflow, then capped at
    // 1000 pixels.
    font.setPixelSize(static_cast<int>(std::min<int64_t>(-int64_t{lf.height}, kMaxPixels)));
  } else if (lf.height > 0) {
    // A cell height: choose the character height whose line height comes closest.
    const int cell = std::min(lf.height, kMaxPixels);
    font.setPixelSize(cell);
    const int lineHeight = QFontMetrics(font).height();
    if (lineHeight > 0 && lineHeight != cell)
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(cell) * cell / lineHeight))));
  }
  return font;
}

LogFont QFontToLogFont(const QFont& font) {
  LogFont lf;
  int pixels = font.pixelSize();
  // A font sized in points reports pixelSize() as -1, so its size is converted instead: 9 pt at 96
  // dpi is 9*96/72 = 12 pixels, stored as -12.
  if (pixels <= 0 && font.pointSizeF() > 0)
    pixels = static_cast<int>(std::lround(font.pointSizeF() * LogicalDpi() / 72.0));
  lf.height = pixels > 0 ? -pixels : 0;
  lf.weight = font.weight();
  lf.italic = font.italic() ? 1 : 0;
  lf.underline = font.underline() ? 1 : 0;
  lf.strikeOut = font.strikeOut() ? 1 : 0;
  lf.charSet = 1;  // the default character set
  const QStringList families = font.families();
  lf.SetFaceName((families.isEmpty() ? font.family() : families.first()).toStdString());
  return lf;
}

bool ChooseFont(QWidget* parent, QFont& font, const QString& title) {
  bool ok = false;
  // On Cancel `font` is left as it was.
  const QFont chosen = QFontDialog::getFont(&ok, font, parent, title);
  if (ok) font = chosen;
  return ok;
}

}  // namespace qv
