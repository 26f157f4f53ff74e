#pragma once
// Where the mission charts put their parts, in the widget's pixels: each
// chart a title line naming its channel and its plot below, the value labels
// left of the plots, the time labels under the last plot and the axis' name
// under them. The plots share the height left; each keeps room for a few
// value labels, and below that the widget asks for more height (its
// minimum), which the window's scroll area gives.

#include <QFontMetrics>
#include <QHash>
#include <QRect>
#include <QSize>

#include <vector>

#include "ui/mission/time_ticks.h"
#include "ui/mission/value_ticks.h"

namespace kvt::ui {

struct ChartPlace {
  QRect title;
  QRect plot;
};

struct ChartPlaces {
  std::vector<ChartPlace> charts;
  QRect timeLabels;  // the row the time ticks' labels hang from
  QRect timeName;    // "Time (UTC)"
};

// A text drawn and where, in the widget's pixels.
struct PlacedText {
  QString text;
  QRect place;
  double at = 0;  // a tick's value or time
};

class ChartLayout {
 public:
  ChartLayout(const QFontMetrics& titleFont, const QFontMetrics& tickFont) : title_(titleFont), tick_(tickFont) {}

  // The least height `charts` charts read at.
  int MinimumHeight(int charts) const;
  // The parts of `charts` charts in a widget of `size`, the plots from `left`.
  ChartPlaces Place(QSize size, int charts, int left) const;

  // A plot's value axis for values from `lowest` to `highest` (none: no ticks).
  ValueAxis ValueAxisFor(const QRect& plot, double lowest, double highest) const;
  // The time ticks of plots spanning `plot`'s width over `from`–`to`.
  std::vector<TimeTick> TimeTicksFor(const QRect& plot, double from, double to) const;

  // Where the labels go: value labels right of the plot's left edge, time
  // labels centred under their tick, those that would leave `bounds` left out.
  std::vector<PlacedText> ValueLabels(const QRect& plot, const ValueAxis& axis) const;
  std::vector<PlacedText> TimeLabels(const ChartPlaces& places, double from, double to,
                                     const std::vector<TimeTick>& ticks, const QRect& bounds) const;
  // The title, cut with an ellipsis only where the plot is narrower than it.
  PlacedText Title(const ChartPlace& place, const QString& title) const;

  // Value ticks of a plot `height` high are at least this far apart.
  int TickLine() const { return tick_.height(); }
  // The widest line of `text` in the tick labels' font (kept: the same texts come step after step).
  int TextWidth(const QString& text) const;

 private:
  QFontMetrics title_;
  QFontMetrics tick_;
  mutable QHash<QString, int> widths_;
};

// The y pixel of `value` on `plot`, and the x pixel of `seconds` over `from`–`to`.
double RowOf(const QRect& plot, const ValueAxis& axis, double value);
double ColumnOf(const QRect& plot, double from, double to, double seconds);

}  // namespace kvt::ui
