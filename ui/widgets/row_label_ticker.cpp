/*
 * Places x-axis ticks on whole rows. generate clips the visible range to rows 1..rows. RowStep
 * picks a 1-2-5 step from how many labels of labelWidth_ fit the axis rect. Labels are made only
 * for the ticks placed.
 */
#include "ui/widgets/row_label_ticker.h"

#include <algorithm>
#include <cmath>

namespace kvt::ui {

RowLabelTicker::RowLabelTicker(const QCPAxis& axis) : axis_(axis) {}

void RowLabelTicker::SetRows(int rows, RowLabels label) {
  rows_ = rows;
  label_ = std::move(label);
}

int RowLabelTicker::RowStep(int visibleRows) const {
  const int axisPixels = axis_.axisRect() ? axis_.axisRect()->width() : 0;
  const int labelRoom = std::max(1, axisPixels / std::max(1, labelWidth_));
  // Example: a 600-pixel axis with 60-pixel labels has room for 10; 37 visible rows then need a
  // step of 4, rounded up below to 5.
  const int needed = std::max(1, (visibleRows + labelRoom - 1) / labelRoom);
  // The smallest round step that is at least `needed`.
  for (long long decade = 1;; decade *= 10) {
    for (const int mantissa : {1, 2, 5}) {
      const long long step = mantissa * decade;
      if (step >= needed) return static_cast<int>(step);
    }
  }
}

void RowLabelTicker::generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                              QVector<double>* subTicks, QVector<QString>* tickLabels) {
  ticks.clear();
  if (subTicks) subTicks->clear();
  if (tickLabels) tickLabels->clear();

  const int rows = rows_;
  const int first = std::max(1, static_cast<int>(std::ceil(std::max(range.lower, -1.0))));
  const int last = std::min(rows, static_cast<int>(std::floor(std::min(range.upper, double(rows) + 1))));
  if (first > last) return;

  const int step = RowStep(last - first + 1);
  // Ticks sit on rows 1, 1 + step, 1 + 2 step, ... so that they stay put while the view pans.
  const int firstTick = 1 + (first - 1 + step - 1) / step * step;
  for (int row = firstTick; row <= last; row += step) {
    ticks.push_back(row);
    if (tickLabels) tickLabels->push_back(label_ ? label_(row) : QString());
  }
}

}  // namespace kvt::ui
