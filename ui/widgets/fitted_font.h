#pragma once
// Our fonts are wider than the faces the window's layout was drawn for. A
// text that would not fit its box at the layout's font is set a little
// smaller instead, so that it shows whole.

#include <QFont>
#include <QString>

namespace kvt::ui {

// Texts are never set smaller than this, whatever the layout's scale.
inline constexpr double kSmallestPoints = 5.5;

// `layoutFont`, or the same face a little smaller, so that `text` (its
// widest line) takes at most `room` pixels. Never below kSmallestPoints.
QFont FittedFont(const QFont& layoutFont, const QString& text, int room);

// Pixels the widest line of `text` takes in `font`.
int TextWidth(const QFont& font, const QString& text);

}  // namespace kvt::ui
