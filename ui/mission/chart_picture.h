#pragma once
// The mission charts drawn into an image of their own, at the screen's own
// pixels (twice as many on a display at 200 %): a white ground, each chart's
// limit bands, grid, values (a min–max band with its mean, or the records as
// a line), axes and texts, and under the last chart the time labels. The
// widget then only shows the image.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

class QPainter;

#include "limits/channel_limits.h"
#include "ui/mission/chart_layout.h"
#include "ui/mission/pixel_band.h"
#include "ui/mission/text_stamps.h"

namespace kvt::ui {

class TrendData;

// What one chart shows besides the data: its channel, title, value axis
// (no ticks: nothing to show in the range) and limits.
struct ChartContent {
  int channel = 0;
  QString title;
  ValueAxis axis;
  ChannelLimits limits;
};

// Everything drawn, in the widget's pixels; `from`–`to` is the time the plots' width spans.
struct ChartScene {
  ChartPlaces places;
  std::vector<ChartContent> charts;
  std::vector<PlacedText> titles;
  std::vector<std::vector<PlacedText>> valueLabels;
  std::vector<PlacedText> timeLabels;
  std::vector<TimeTick> timeTicks;
  QString timeName;
  double from = 0;
  double to = 1;
  // Said in each plot without values (no records in the range, none yet, a read that failed).
  QString noValues;
  // Said in the middle where there is no chart at all.
  QString noCharts;
};

class ChartPicture {
 public:
  ChartPicture();

  // Draws `scene` with `data`'s values into `image` (the widget's size times
  // its pixel ratio, that ratio set), texts in `titleFont` and `tickFont`.
  void Draw(QImage& image, const ChartScene& scene, const TrendData& data, const QFont& titleFont,
            const QFont& tickFont, const QColor& text);

 private:
  void DrawChart(QImage& image, const ChartScene& scene, int index, const TrendData& data);
  void DrawLimits(QImage& image, const QRect& plot, const ChartContent& chart) const;
  void DrawBand(QImage& image, const QRect& plot, const ChartContent& chart, const TrendData& data);
  static void DrawRecords(QPainter& painter, const QRect& plot, const ChartContent& chart, const TrendData& data, double ratio);

  PixelBand band_;
  TextStamps texts_;
  // Reused from one drawing to the next.
  std::vector<PixelBand::Column> columns_;
};

}  // namespace kvt::ui
