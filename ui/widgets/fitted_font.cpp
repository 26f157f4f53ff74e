#include "ui/widgets/fitted_font.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace kvt::ui {
namespace {

// Sizes are tried in steps this small: the text shrinks no more than it must.
constexpr double kPointStep = 0.25;

}  // namespace

int TextWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

QFont FittedFont(const QFont& layoutFont, const QString& text, int room) {
  QFont font = layoutFont;
  const double largest = layoutFont.pointSizeF();
  if (largest <= 0 || TextWidth(font, text) <= room) return font;
  for (double points = largest - kPointStep; points >= kSmallestPoints; points -= kPointStep) {
    font.setPointSizeF(points);
    if (TextWidth(font, text) <= room) return font;
  }
  font.setPointSizeF(std::min(largest, kSmallestPoints));
  return font;
}

}  // namespace kvt::ui
