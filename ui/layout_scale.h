#pragma once
// How large the window's layout is drawn on a screen: at its full size
// where the window fits, scaled down as a whole (every control keeping its
// relative place) where it does not.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace kvt::ui {

// The factor (at most 1) for a window whose client area and menu bar take
// `content` at the layout's full size, so that it fits `available` with its
// `frame` around it.
double FittingScale(QSize content, QMargins frame, QRect available);

// The frame a window manager is assumed to draw around the window before the
// real one is known: a title bar and thin borders, in device-independent pixels.
inline constexpr QMargins kAssumedFrame{4, 32, 4, 4};

}  // namespace kvt::ui
