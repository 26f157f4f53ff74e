#pragma once
// Where the window's controls sit in the layout (twips, relative to what
// holds them) and the size of their text (points). The window and each of its
// panels keep their own list and draw it at the layout's scale.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

namespace kvt::ui {

// The layout's text size, where a control states none.
inline constexpr double kLayoutFontPoints = 8.25;

// The client area (below the menu bar), in twips.
inline constexpr int kClientWidthTwips = 11415;
inline constexpr int kClientHeightTwips = 7710;

// Rows of the telemetry and status frames: 240 twips apart from y = 360.
inline int FrameRowY(int row) { return 360 + 240 * row; }

// The core's texts (channel names, units, hex dumps) are UTF-8.
inline QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The layout's font at `points`, drawn at `scale`.
QFont LayoutFont(double points, bool bold, double scale);

class LayoutPlacements {
 public:
  // Names `widget` and notes where it sits; drawn from the next Apply on.
  template <typename Widget>
  Widget* Place(Widget* widget, const QString& name, QRect twips, double points = kLayoutFontPoints,
                bool bold = false) {
    widget->setObjectName(name);
    placements_.push_back({widget, twips, points, bold});
    return widget;
  }
  // Gives every control its place and font at `scale` (1: the layout's full
  // size). The counter may also take `counterRoom` (twips, see CounterBox).
  void Apply(double scale, const QRect& counterRoom = {}) const;

 private:
  struct Placement {
    QWidget* widget;
    QRect twips;
    double points;
    bool bold;
  };
  std::vector<Placement> placements_;
};

}  // namespace kvt::ui
