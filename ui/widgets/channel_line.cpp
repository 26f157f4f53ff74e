#include "ui/widgets/channel_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/widgets/chart_rows.h"

namespace kvt::ui {
namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// A view of up to this many points shows a dot on each.
constexpr int kMaxPointsWithDots = 300;

// A point of the line; a point without a value breaks it.
struct LinePoint {
  double key;
  double value;
};

// A pen of width 1 is drawn as a cosmetic one on the screen and in picture files: as fast, and the same pixels.
QPen LinePen(const QCPPainter& painter, QPen pen) {
  if (!painter.modes().testFlag(QCPPainter::pmVectorized) && qFuzzyCompare(pen.widthF(), 1.0)) pen.setWidth(0);
  return pen;
}

}  // namespace

ChannelLine::ChannelLine(QCPAxis* keyAxis, QCPAxis* valueAxis, const ChartRows& rows)
    : QCPAbstractPlottable(keyAxis, valueAxis), rows_(rows) {
  setSelectable(QCP::stNone);
}

std::pair<int, int> ChannelLine::PointsInView() const {
  const QCPRange shown = mKeyAxis->range();
  return {rows_.FirstFrom(shown.lower), rows_.FirstAfter(shown.upper)};
}

bool ChannelLine::DrawsEachPoint() const {
  const auto [first, last] = PointsInView();
  return last - first <= mKeyAxis->axisRect()->width();
}

double ChannelLine::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange ChannelLine::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  foundRange = rows_.Size() > 0;
  return foundRange ? QCPRange(rows_.KeyOf(0), rows_.KeyOf(rows_.Size() - 1)) : QCPRange();
}

QCPRange ChannelLine::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange& inKeyRange) const {
  const bool wholeRange = inKeyRange == QCPRange();
  const int first = wholeRange ? 0 : rows_.FirstFrom(inKeyRange.lower);
  const int last = wholeRange ? rows_.Size() : rows_.FirstAfter(inKeyRange.upper);
  foundRange = first < last;
  if (!foundRange) return {};
  const ChartRows::Span span = rows_.ValueSpan(first, last);
  return {span.least, span.greatest};
}

void ChannelLine::draw(QCPPainter* painter) {
  if (!mKeyAxis || !mValueAxis || rows_.Size() == 0 || mKeyAxis->range().size() <= 0) return;
  const auto [first, last] = PointsInView();
  if (last - first <= mKeyAxis->axisRect()->width()) {
    DrawPoints(painter, first, last);
  } else {
    DrawEnvelope(painter, first, last);
  }
}

void ChannelLine::DrawPoints(QCPPainter* painter, int first, int last) const {
  // The points around the view, a point without a value where the line breaks.
  QVector<LinePoint> near;
  for (int point = std::max(0, first - 1), end = std::min(rows_.Size(), last + 1); point < end; ++point) {
    if (!near.isEmpty() && rows_.BreaksBefore(point)) {
      near.push_back({(rows_.KeyOf(point - 1) + rows_.KeyOf(point)) / 2, kNoValue});
    }
    near.push_back({rows_.KeyOf(point), rows_.ValueOf(point)});
  }
  // Those in view, and the one on either side of them, so the line leaves the plot's edges.
  const QCPRange shown = mKeyAxis->range();
  const auto byKey = [](const LinePoint& p, double key) { return p.key < key; };
  auto begin = std::lower_bound(near.cbegin(), near.cend(), shown.lower, byKey);
  if (begin != near.cbegin()) --begin;
  auto end = std::upper_bound(near.cbegin(), near.cend(), shown.upper,
                              [](double key, const LinePoint& p) { return key < p.key; });
  if (end != near.cend()) ++end;

  QVector<QPointF> pixels;
  pixels.reserve(end - begin);
  for (auto at = begin; at != end; ++at) {
    pixels.push_back(
        {mKeyAxis->coordToPixel(at->key), std::isnan(at->value) ? kNoValue : mValueAxis->coordToPixel(at->value)});
  }

  if (mPen.style() != Qt::NoPen && mPen.color().alpha() != 0) {
    applyDefaultAntialiasingHint(painter);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(LinePen(*painter, mPen));
    qsizetype start = 0;
    for (qsizetype i = 0; i <= pixels.size(); ++i) {
      if (i < pixels.size() && !std::isnan(pixels[i].y())) continue;
      painter->drawPolyline(pixels.constData() + start, static_cast<int>(i - start));
      start = i + 1;
    }
  }

  if (last - first <= kMaxPointsWithDots) {
    const QCPScatterStyle dot(QCPScatterStyle::ssDisc, 4);
    applyScattersAntialiasingHint(painter);
    dot.applyTo(painter, mPen);
    for (const QPointF& pixel : pixels) {
      if (!std::isnan(pixel.y())) dot.drawShape(painter, pixel);
    }
  }
}

void ChannelLine::DrawEnvelope(QCPPainter* painter, int first, int last) const {
  QCPAxis& keys = *mKeyAxis;
  QCPAxis& values = *mValueAxis;
  const auto pixelOf = [&](int point) {
    return QPointF(keys.coordToPixel(rows_.KeyOf(point)), values.coordToPixel(rows_.ValueOf(point)));
  };
  // Per pixel column a band from the least to the greatest value, in a light
  // shade, and the mean of its points on it as a line in the line's colour,
  // broken where reception paused.
  QVector<QLineF> band;
  band.reserve(keys.axisRect()->width() + 2);
  QVector<QVector<QPointF>> means(1);
  means.back().reserve(keys.axisRect()->width() + 2);
  if (first > 0 && !rows_.BreaksBefore(first)) means.back().push_back(pixelOf(first - 1));
  for (int point = first; point < last;) {
    const double column = std::floor(keys.coordToPixel(rows_.KeyOf(point)));
    const int columnEnd = std::clamp(rows_.FirstFrom(keys.pixelToCoord(column + 1)), point + 1, last);
    const ChartRows::Span span = rows_.ValueSpan(point, columnEnd);
    const double x = column + 0.5;
    if (rows_.BreaksBefore(point) && !means.back().isEmpty()) means.push_back({});
    band.push_back({x, values.coordToPixel(span.greatest), x, values.coordToPixel(span.least)});
    means.back().push_back({x, values.coordToPixel(span.mean)});
    point = columnEnd;
  }
  if (last < rows_.Size() && !rows_.BreaksBefore(last)) means.back().push_back(pixelOf(last));

  if (mPen.style() == Qt::NoPen || mPen.color().alpha() == 0) return;
  // Whole pixels, crisp: each column is one pixel wide.
  painter->setAntialiasing(false);
  painter->setBrush(Qt::NoBrush);
  QPen bandPen = mPen;
  const QColor line = mPen.color();
  bandPen.setColor(QColor((line.red() * 2 + 255 * 3) / 5, (line.green() * 2 + 255 * 3) / 5,
                          (line.blue() * 2 + 255 * 3) / 5));  // two fifths of the line's colour on white
  painter->setPen(LinePen(*painter, bandPen));
  painter->drawLines(band);
  painter->setPen(LinePen(*painter, mPen));
  for (const QVector<QPointF>& mean : means) {
    if (mean.size() == 1) painter->drawPoint(mean.front());
    if (mean.size() > 1) painter->drawPolyline(mean.constData(), static_cast<int>(mean.size()));
  }
}

void ChannelLine::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  applyDefaultAntialiasingHint(painter);
  painter->setPen(mPen);
  const double middle = rect.top() + rect.height() / 2.0;
  painter->drawLine(QLineF(rect.left(), middle, rect.right(), middle));
}

}  // namespace kvt::ui
