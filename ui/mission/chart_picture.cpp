/*
 * Paints the mission charts into one image in two stages: first each chart's pixels are written
 * straight into the image's rows (limit bands, grid, trend band, axes), then a QPainter draws the
 * record lines and all texts over them. The scene's places are in the widget's pixels and the
 * image is in device pixels; InImage converts rectangles by the image's device pixel ratio, and
 * every direct pixel write works in the converted ones. band_ and columns_ are reused from chart
 * to chart, and TrendData decides per call whether a plot shows the min–max band or the records
 * themselves.
 */
#include "ui/mission/chart_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "decoder/channels.h"
#include "ui/mission/dotted_grid.h"
#include "archive/archive_store.h"
#include "ui/mission/trend_data.h"

namespace kvt::ui {
namespace {

const QColor kGround(Qt::white);
const QColor kAxis(Qt::black);
const QColor kMean(0, 70, 170);
const QColor kBand(160, 195, 240);
const QColor kGrid(200, 200, 200);
const QColor kNoValues(120, 120, 120);
// The limit bands as they show over the white ground: a pale yellow and a pale red.
const QColor kYellowBand(255, 240, 185);
const QColor kRedBand(247, 200, 200);
constexpr int kTickLength = 5;  // in the widget's pixels, into the plot
constexpr int kDotDiameter = 4;

// A rectangle of the widget's pixels in the image's.
QRect InImage(const QRect& area, double ratio) {
  // Both edges are rounded, not the width, so neighbouring rectangles stay flush: at ratio 1.5,
  // left 3 and width 5 give left 5 (4.5 rounded away from zero) and right edge 12, so width 7.
  const auto at = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
  const int left = at(area.left());
  const int top = at(area.top());
  return QRect(left, top, at(area.left() + area.width()) - left, at(area.top() + area.height()) - top);
}

// The image's row of `value` in `plot` (the image's pixels).
double RowIn(const QRect& plot, const ValueAxis& axis, double value) {
  // The axis' upper value lands on the plot's top row and its lower value on its bottom row: for
  // an axis of 0 to 10 on a plot with top 20 and height 101, the value 5 lands on row 70.
  return plot.top() + (axis.upper - value) / (axis.upper - axis.lower) * (plot.height() - 1);
}

int RowClamped(const QRect& plot, const ValueAxis& axis, double value) {
  // A tick or limit beyond the axis is pinned to the nearest edge row, so pixel writes stay inside
  // the plot.
  const double row = RowIn(plot, axis, value);
  return static_cast<int>(std::lround(std::clamp(row, static_cast<double>(plot.top()), static_cast<double>(plot.bottom()))));
}

void FillRows(QImage& image, const QRect& plot, int from, int to, QRgb colour) {
  const qsizetype stride = image.bytesPerLine();
  // The two rows may come in either order; both are included and clipped to the plot's rows.
  for (int row = std::max(std::min(from, to), plot.top()); row <= std::min(std::max(from, to), plot.bottom()); ++row) {
    // Each pixel is taken as one QRgb, so the image must be in a 32-bit format.
    auto* line = reinterpret_cast<QRgb*>(image.bits() + row * stride);
    std::fill(line + plot.left(), line + plot.right() + 1, colour);
  }
}

}  // namespace

ChartPicture::ChartPicture() : band_(kBand.rgba(), kMean.rgba()) {}

void ChartPicture::Draw(QImage& image, const ChartScene& scene, const TrendData& data, const QFont& titleFont,
                        const QFont& tickFont, const QColor& text) {
  // The pixel writes come before the painter is opened, so the lines and texts it paints lie over
  // the fills, grid and axes.
  image.fill(kGround);
  for (int i = 0; i < static_cast<int>(scene.charts.size()); ++i) DrawChart(image, scene, i, data);

  const double ratio = image.devicePixelRatio();
  QPainter painter(&image);
  for (int i = 0; i < static_cast<int>(scene.charts.size()); ++i) {
    const ChartContent& chart = scene.charts[static_cast<std::size_t>(i)];
    // With records shown, DrawChart leaves out the band and these lines take its place; a plot
    // without values gets neither.
    if (data.ShowsRecords() && !chart.axis.IsEmpty()) {
      painter.save();
      DrawRecords(painter, InImage(scene.places.charts[static_cast<std::size_t>(i)].plot, ratio), chart, data, ratio);
      painter.restore();
    }
  }
  painter.setPen(text);
  painter.setFont(titleFont);
  for (const PlacedText& title : scene.titles) texts_.Draw(painter, title.place, Qt::AlignLeft, title.text);
  painter.setFont(tickFont);
  for (const auto& labels : scene.valueLabels) {
    for (const PlacedText& label : labels) texts_.Draw(painter, label.place, Qt::AlignRight, label.text);
  }
  for (const PlacedText& label : scene.timeLabels) texts_.Draw(painter, label.place, Qt::AlignHCenter, label.text);
  // The axis' name only shows under time labels that survived placement.
  if (!scene.charts.empty() && !scene.timeLabels.empty()) {
    texts_.Draw(painter, scene.places.timeName, Qt::AlignHCenter, scene.timeName);
  }
  painter.setPen(kNoValues);
  for (std::size_t i = 0; i < scene.charts.size(); ++i) {
    if (!scene.charts[i].axis.IsEmpty()) continue;
    painter.drawText(scene.places.charts[i].plot, Qt::AlignCenter | Qt::TextWordWrap, scene.noValues);
  }
  if (scene.charts.empty()) {
    painter.setFont(titleFont);
    painter.drawText(QRect(QPoint(0, 0), image.deviceIndependentSize().toSize()), Qt::AlignCenter | Qt::TextWordWrap, scene.noCharts);
  }
}

void ChartPicture::DrawChart(QImage& image, const ChartScene& scene, int index, const TrendData& data) {
  const double ratio = image.devicePixelRatio();
  const ChartContent& chart = scene.charts[static_cast<std::size_t>(index)];
  const QRect plot = InImage(scene.places.charts[static_cast<std::size_t>(index)].plot, ratio);
  // An empty plot is skipped whole, which keeps the direct pixel writes below from indexing
  // outside it.
  if (plot.isEmpty()) return;
  const bool values = !chart.axis.IsEmpty();
  GridLines grid;
  for (const TimeTick& tick : scene.timeTicks) {
    // Tick columns are truncated to whole image pixels; those outside the plot still go to the
    // grid but get no tick mark.
    grid.columns.push_back(plot.left() + static_cast<int>((tick.seconds - scene.from) / (scene.to - scene.from) * plot.width()));
  }
  if (values) {
    DrawLimits(image, plot, chart);
    for (const double tick : chart.axis.ticks) {
      const int row = RowClamped(plot, chart.axis, tick);
      grid.rows.push_back(row);
      // A zero row is marked only when zero lies strictly inside the axis' range.
      if (tick == 0 && chart.axis.lower < 0 && chart.axis.upper > 0) grid.zeroRow = row;
    }
  }
  WriteGrid(image, plot, grid, kGrid.rgba());
  if (values && !data.ShowsRecords()) DrawBand(image, plot, chart, data);

  // The axes: a line left and under the plot, each tick a short line into it.
  const qsizetype stride = image.bytesPerLine();
  auto pixel = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.bits() + y * stride)[x]; };
  const QRgb axis = kAxis.rgba();
  // The tick length is scaled to device pixels and is at least one: at ratio 2 it is 10.
  const int tick = std::max(1, static_cast<int>(std::lround(kTickLength * ratio)));
  for (int y = plot.top(); y <= plot.bottom(); ++y) pixel(plot.left(), y) = axis;
  for (int x = plot.left(); x <= plot.right(); ++x) pixel(x, plot.bottom()) = axis;
  for (const int row : grid.rows) {
    for (int x = plot.left(); x < std::min(plot.left() + tick, plot.right()); ++x) pixel(x, row) = axis;
  }
  for (const int column : grid.columns) {
    if (column < plot.left() || column > plot.right()) continue;
    for (int y = plot.bottom(); y > std::max(plot.bottom() - tick, plot.top()); --y) pixel(column, y) = axis;
  }
}

void ChartPicture::DrawLimits(QImage& image, const QRect& plot, const ChartContent& chart) const {
  const ChannelLimits& limits = chart.limits;
  const auto row = [&](double value) { return RowClamped(plot, chart.axis, value); };
  // Beyond a limit: from it to the plot's edge, or to the red limit beyond it.
  if (limits.yellowHigh) FillRows(image, plot, row(*limits.yellowHigh), limits.redHigh ? row(*limits.redHigh) : plot.top(), kYellowBand.rgba());
  if (limits.redHigh) FillRows(image, plot, row(*limits.redHigh), plot.top(), kRedBand.rgba());
  if (limits.yellowLow) FillRows(image, plot, row(*limits.yellowLow), limits.redLow ? row(*limits.redLow) : plot.bottom(), kYellowBand.rgba());
  if (limits.redLow) FillRows(image, plot, row(*limits.redLow), plot.bottom(), kRedBand.rgba());
}

void ChartPicture::DrawBand(QImage& image, const QRect& plot, const ChartContent& chart, const TrendData& data) {
  const int c = chart.channel;
  // Rows here are offsets from the plot's top, truncated, and clamped to -1 and height, one past
  // either edge: on a 0-to-10 axis 101 rows high, the value 12 gives -20, which is held at -1.
  const double scale = (plot.height() - 1) / (chart.axis.upper - chart.axis.lower);
  const auto row = [&](double value) {
    const double at = (chart.axis.upper - value) * scale;
    return static_cast<int>(std::clamp(at, -1.0, static_cast<double>(plot.height())));
  };
  columns_.clear();
  for (const TrendData::Column& column : data.Columns()) {
    const BucketStats& sums = column.sums;
    const int high = row(sums.Max(c));
    const int low = row(sums.Min(c));
    // The row of the maximum is the smaller one, so min and max put the column's top first.
    columns_.push_back({column.index, std::min(high, low), std::max(high, low), row(sums.Mean(c))});
  }
  band_.Write(image, plot, columns_);
}

void ChartPicture::DrawRecords(QPainter& painter, const QRect& plot, const ChartContent& chart, const TrendData& data,
                               double ratio) {
  const int c = chart.channel;
  const ColumnGrid& grid = data.Grid();
  const std::vector<ArchivedRecord>& records = data.Records();
  if (records.empty()) return;
  // In the image's own pixels: a line one pixel wide, nothing smoothed.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setClipRect(plot);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(kMean);
  // A cosmetic pen keeps its one-pixel width under the scaling.
  pen.setCosmetic(true);
  painter.setPen(pen);
  // The line breaks where records are a pass apart (or farther than two pixels).
  const auto columnMs = static_cast<double>(grid.ColumnMs());
  // A gap longer than a pass gap or two columns ends the polyline; a lone record between such gaps
  // is drawn as a single point.
  const double breakMs = std::max(static_cast<double>(kPassGapMs), 2 * columnMs);
  std::vector<QPointF> points;
  points.reserve(records.size());
  std::int64_t lastMs = 0;
  auto flush = [&] {
    if (points.size() > 1) painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    else if (points.size() == 1) painter.drawPoint(points.front());
    points.clear();
  };
  for (const ArchivedRecord& record : records) {
    // Every record is taken to carry a time.
    const std::int64_t ms = *record.timeMs;
    if (!points.empty() && static_cast<double>(ms - lastMs) > breakMs) flush();
    lastMs = ms;
    const double value = ChannelValue(c, record.payload[PayloadIndexOf(c)]);
    points.emplace_back(plot.left() + static_cast<double>(ms - grid.fromMs) / columnMs, RowIn(plot, chart.axis, value));
  }
  flush();
  // Records as dots where there is room for them.
  const double diameter = kDotDiameter * ratio;
  // Dots are drawn only when all of them fit side by side: at ratio 2 the diameter is 8, so a plot
  // 400 pixels wide takes dots for up to 50 records.
  if (static_cast<double>(records.size()) * diameter > plot.width()) return;
  painter.setBrush(kMean);
  for (const ArchivedRecord& record : records) {
    const double value = ChannelValue(c, record.payload[PayloadIndexOf(c)]);
    const QPointF at(plot.left() + static_cast<double>(*record.timeMs - grid.fromMs) / columnMs, RowIn(plot, chart.axis, value));
    painter.drawEllipse(at, diameter / 2, diameter / 2);
  }
}

}  // namespace kvt::ui
