#include "ui/layout_scale.h"

#include <algorithm>

namespace kvt::ui {

double FittingScale(QSize content, QMargins frame, QRect available) {
  if (content.isEmpty() || available.isEmpty()) return 1.0;
  const double width = available.width() - frame.left() - frame.right();
  const double height = available.height() - frame.top() - frame.bottom();
  const double scale = std::min({1.0, width / content.width(), height / content.height()});
  return std::max(scale, 0.1);  // a screen that small gets a tiny window, not none
}

}  // namespace kvt::ui
