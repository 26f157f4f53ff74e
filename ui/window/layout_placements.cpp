/*
 * Turns the twip placements noted by Place into pixel geometry and fonts at a scale: Apply
 * multiplies the logical DPI by the scale, converts each rectangle, and gives counters, text boxes
 * and labels their place and font in the way each type takes them, other widgets a plain font.
 */
#include "ui/window/layout_placements.h"

#include <QLabel>

#include "ui/twips.h"
#include "ui/widgets/counter_box.h"
#include "ui/widgets/fitted_font.h"
#include "ui/widgets/text_box.h"

namespace kvt::ui {

QFont LayoutFont(double points, bool bold, double scale) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // At scale 0.5 the default 8.25 points becomes 4.125.
  font.setPointSizeF(points * scale);
  font.setBold(bold);  // stated, so that controls inside bold-captioned frames stay regular
  return font;
}

void LayoutPlacements::Apply(double scale, const QRect& counterRoom) const {
  const double dpi = LogicalDpi() * scale;
  const auto pixels = [dpi](const QRect& twips) {
    return TwipsRect(twips.x(), twips.y(), twips.width(), twips.height(), dpi);
  };
  for (const Placement& placed : placements_) {
    const QFont font = LayoutFont(placed.points, placed.bold, scale);
    const QRect place = pixels(placed.twips);
    // A counter places itself from both rectangles, so it skips setGeometry below.
    if (auto* counter = qobject_cast<CounterBox*>(placed.widget)) {
      counter->SetPlaces(place, pixels(counterRoom), font);
      continue;
    }
    placed.widget->setGeometry(place);
    if (auto* box = qobject_cast<TextBox*>(placed.widget)) {
      box->SetLayoutFont(font);
    } else if (auto* label = qobject_cast<QLabel*>(placed.widget)) {
      // The font is fitted to the width left inside both margins.
      label->setFont(FittedFont(font, label->text(), place.width() - 2 * label->margin()));
    } else {
      placed.widget->setFont(font);
    }
  }
}

}  // namespace kvt::ui
