/*
 * Draws a framed box with the good band tinted behind it, a bar up to the clamped level coloured
 * by where the level lies, and the level's number centred on top. SetLevel repaints only when the
 * clamped value differs.
 */
#include "ui/widgets/level_bar.h"

#include <QPainter>

#include <algorithm>

namespace kvt::ui {
namespace {

constexpr int kFullScale = 100;
// Dire Wolf's level this high or more: the sound card is about to clip.
constexpr int kClippingLevel = 90;

const QColor kGood(0x2e, 0xa0, 0x43);
const QColor kOff(0xd9, 0x9a, 0x1e);  // too low or too high to decode well
const QColor kClipping(0xc8, 0x2a, 0x2a);
const QColor kGoodBand(0xdf, 0xf0, 0xe0);

// Clipping is tested first, so 90 or more is red; below that, 30..70 inclusive is green and
// anything else, such as 20 or 75, is amber.
QColor ColourOf(int level) {
  if (level >= kClippingLevel) return kClipping;
  return level >= kGoodLevelLow && level <= kGoodLevelHigh ? kGood : kOff;
}

}  // namespace

LevelBar::LevelBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LevelBar"));
  setToolTip(QStringLiteral("The audio level Dire Wolf hears: set the receiver's volume for about 50 "
                            "(in the marked band), well below 100"));
}

void LevelBar::SetLevel(std::optional<int> level) {
  // Clamped before the comparison, so 130 after 100 counts as no change and causes no repaint.
  if (level) level = std::clamp(*level, 0, kFullScale);
  if (level == level_) return;
  level_ = level;
  update();
}

QSize LevelBar::sizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("Audio 100")) * 2, fontMetrics().height()};
}

void LevelBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  painter.fillRect(inside, palette().color(QPalette::Base));
  // Maps 0..100 onto the inside width with integer division: with 200 pixels inside, level 30
  // lands 60 pixels from the inside's left edge.
  const auto x = [&](int level) { return inside.left() + inside.width() * level / kFullScale; };
  painter.fillRect(QRect(QPoint(x(kGoodLevelLow), inside.top()), QPoint(x(kGoodLevelHigh), inside.bottom())), kGoodBand);
  if (level_) painter.fillRect(QRect(inside.topLeft(), QPoint(x(*level_), inside.bottom())), ColourOf(*level_));
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(inside, Qt::AlignCenter,
                   level_ ? QStringLiteral("Audio %1").arg(*level_) : QStringLiteral("Audio \u2013"));
}

}  // namespace kvt::ui
