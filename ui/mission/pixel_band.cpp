#include "ui/mission/pixel_band.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace kvt::ui {

PixelBand::PixelBand(QCPAxisRect* rect, QColor band, QColor mean)
    : QCPLayerable(rect->parentPlot(), QString(), rect), rect_(rect), band_(band.rgba()), mean_(mean.rgba()) {}

void PixelBand::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

QRect PixelBand::clipRect() const { return rect_->rect(); }

void PixelBand::draw(QCPPainter* painter) {
  const QRect area = rect_->rect();
  if (columns_.empty() || area.isEmpty()) return;
  QCPAxis* x = rect_->axis(QCPAxis::atBottom);
  QCPAxis* y = rect_->axis(QCPAxis::atLeft);
  const int width = area.width();
  const int height = area.height();
  auto columnOf = [&](const Column& column) {
    const double px = x->coordToPixel(column.key) - area.left();
    return px >= 0 && px < width ? static_cast<int>(px) : -1;
  };
  auto rowOf = [&](double value) {
    const double py = y->coordToPixel(value) - area.top();
    return std::isfinite(py) ? static_cast<int>(std::clamp(py, -1.0, static_cast<double>(height))) : -1;
  };
  auto clampRow = [&](int row) { return std::clamp(row, 0, height - 1); };

  // Each pixel column's band from its top row to its bottom row (none where top > bottom).
  pixelColumn_.resize(columns_.size());
  top_.assign(static_cast<std::size_t>(width), static_cast<Row>(height));
  bottom_.assign(static_cast<std::size_t>(width), Row{-1});
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int col = pixelColumn_[i] = columnOf(columns_[i]);
    if (col < 0) continue;
    const int high = rowOf(columns_[i].high);
    const int low = rowOf(columns_[i].low);
    top_[col] = static_cast<Row>(std::min<int>(top_[col], clampRow(std::min(high, low))));
    bottom_[col] = static_cast<Row>(std::max<int>(bottom_[col], clampRow(std::max(high, low))));
  }

  // The image is kept from one drawing to the next: only a new size makes another.
  if (image_.size() != area.size()) image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  // Cleared in one sweep, then each column's band written down the column:
  // neighbouring columns share cache lines, and only the band's pixels are touched.
  image_.fill(Qt::transparent);
  uchar* const pixels = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  for (int col = 0; col < width; ++col) {
    if (top_[col] > bottom_[col]) continue;
    uchar* at = pixels + top_[col] * stride + col * static_cast<qsizetype>(sizeof(QRgb));
    for (int row = top_[col]; row <= bottom_[col]; ++row, at += stride) *reinterpret_cast<QRgb*>(at) = band_;
  }

  // The mean line over the band: a mark two pixels high per column, joined
  // to the one before where they are neighbours.
  auto paint = [&](int col, int from, int to) {
    for (int row = clampRow(std::min(from, to)); row <= clampRow(std::max(from, to)); ++row)
      reinterpret_cast<QRgb*>(pixels + row * stride)[col] = mean_;
  };
  int lastCol = -2;
  int lastRow = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int col = pixelColumn_[i];
    if (col < 0) continue;
    const int row = std::max(rowOf(columns_[i].mean), 1);
    paint(col, row - 1, row);
    if (col - lastCol <= 2 && col > lastCol) paint(col, lastRow, row);
    lastCol = col;
    lastRow = row;
  }
  painter->drawImage(area.topLeft(), image_);
}

}  // namespace kvt::ui
