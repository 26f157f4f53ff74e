#include "ui/mission/chart_layout.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kvt::ui {
namespace {

constexpr int kTop = 4;
constexpr int kRight = 16;
constexpr int kBottom = 4;
constexpr int kTitleGap = 2;        // between a title and its plot
constexpr int kLabelGap = 5;        // between a value label and its plot
constexpr int kMinimumPlotLines = 3;  // a plot's least height, in lines of tick labels

}  // namespace

int ChartLayout::TextWidth(const QString& text) const {
  if (const auto known = widths_.constFind(text); known != widths_.constEnd()) return *known;
  // A few hundred texts at most: a zoom's labels, kept for the next.
  constexpr qsizetype kKept = 4096;
  if (widths_.size() > kKept) widths_.clear();
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, tick_.horizontalAdvance(line));
  widths_.insert(text, widest);
  return widest;
}

int ChartLayout::MinimumHeight(int charts) const {
  if (charts <= 0) return title_.height() * 3;
  const int chart = title_.height() + kTitleGap + kMinimumPlotLines * tick_.height() + tick_.height() / 2 + 4;
  // Under the last plot: half a value label, two lines of time labels, the axis' name.
  const int bottom = tick_.height() / 2 + 3 + 2 * tick_.height() + 2 + tick_.height() + kBottom;
  return kTop + charts * chart + bottom;
}

ChartPlaces ChartLayout::Place(QSize size, int charts, int left) const {
  ChartPlaces places;
  if (charts <= 0) return places;
  const int line = tick_.height();
  const int bottom = line / 2 + 3 + 2 * line + 2 + line + kBottom;
  const int between = line / 2 + 4;  // under a plot: half a value label, before the next title
  const int perChart = title_.height() + kTitleGap;
  const int plots = std::max(size.height() - kTop - bottom - charts * perChart - (charts - 1) * between,
                             charts * kMinimumPlotLines * line);
  const int right = std::max(size.width() - kRight, left + 1);
  int y = kTop;
  for (int i = 0; i < charts; ++i) {
    // The height left over after whole pixels shared goes to the first plots.
    const int height = plots / charts + (i < plots % charts ? 1 : 0);
    ChartPlace place;
    place.title = QRect(left, y, right - left, title_.height());
    y += title_.height() + kTitleGap;
    place.plot = QRect(left, y, right - left, height);
    y += height + between;
    places.charts.push_back(place);
  }
  const int timeTop = places.charts.back().plot.bottom() + 1 + line / 2 + 3;
  places.timeLabels = QRect(left, timeTop, right - left, 2 * line);
  places.timeName = QRect(left, timeTop + 2 * line + 2, right - left, line);
  return places;
}

ValueAxis ChartLayout::ValueAxisFor(const QRect& plot, double lowest, double highest) const {
  return FitValueAxis(lowest, highest, plot.height(), tick_.height());
}

std::vector<TimeTick> ChartLayout::TimeTicksFor(const QRect& plot, double from, double to) const {
  return TimeTicks(from, to, plot.width(), [this](const QString& sample) { return TextWidth(sample); });
}

double RowOf(const QRect& plot, const ValueAxis& axis, double value) {
  return plot.top() + (axis.upper - value) / (axis.upper - axis.lower) * (plot.height() - 1);
}

double ColumnOf(const QRect& plot, double from, double to, double seconds) {
  return plot.left() + (seconds - from) / (to - from) * plot.width();
}

std::vector<PlacedText> ChartLayout::ValueLabels(const QRect& plot, const ValueAxis& axis) const {
  std::vector<PlacedText> labels;
  for (const double tick : axis.ticks) {
    const QString text = axis.Label(tick);
    const int width = TextWidth(text);
    // Centred on the tick's row: half a line less one above it.
    const int row = static_cast<int>(std::lround(RowOf(plot, axis, tick)));
    labels.push_back({text, QRect(plot.left() - kLabelGap - width, row - (tick_.height() - 1) / 2, width, tick_.height()), tick});
  }
  return labels;
}

std::vector<PlacedText> ChartLayout::TimeLabels(const ChartPlaces& places, double from, double to,
                                                const std::vector<TimeTick>& ticks, const QRect& bounds) const {
  std::vector<PlacedText> labels;
  if (places.charts.empty()) return labels;
  const QRect& plot = places.charts.back().plot;
  for (const TimeTick& tick : ticks) {
    const int width = TextWidth(tick.label);
    const int lines = static_cast<int>(tick.label.count(QLatin1Char('\n'))) + 1;
    const int x = static_cast<int>(ColumnOf(plot, from, to, tick.seconds));
    const QRect place(x - width / 2, places.timeLabels.top(), width, lines * tick_.height());
    if (bounds.contains(place)) labels.push_back({tick.label, place, tick.seconds});
  }
  return labels;
}

PlacedText ChartLayout::Title(const ChartPlace& place, const QString& title) const {
  const QString shown = title_.elidedText(title, Qt::ElideRight, place.title.width());
  return {shown, QRect(place.title.topLeft(), QSize(title_.horizontalAdvance(shown), place.title.height()))};
}

}  // namespace kvt::ui
