#pragma once
// Where the mission charts' time axis has its ticks, and their labels: in
// UTC wherever the station is (days start at midnight UTC, months on the
// first), as many as fit the axis' width with room between the labels.

#include <QString>

#include <functional>
#include <vector>

namespace kvt::ui {

struct TimeTick {
  double seconds = 0;  // since 1970 UTC
  QString label;       // a date, or a date and a time on two lines
};

// The ticks over `from`–`to` (seconds UTC) on an axis `pixels` wide, each
// label at most `labelWidth(format)` pixels wide plus a gap, never
// overlapping the next. None where the span is empty or too narrow for two.
std::vector<TimeTick> TimeTicks(double from, double to, int pixels,
                                const std::function<int(const QString& sample)>& labelWidth);

}  // namespace kvt::ui
