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
  // The image is kept from one drawing to the next: only a new size makes another.
  if (image_.size() != area.size()) image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  // Pixels written through one pointer: QImage::scanLine() checks for sharing on every call.
  uchar* const pixels = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  const int width = area.width();
  const int height = area.height();
  // The band of every column first, then the mean line over it: a mark two
  // pixels high per column, joined to the one before where they are neighbours.
  auto paint = [&](int col, int from, int to, QRgb colour) {
    for (int row = std::clamp(std::min(from, to), 0, height - 1); row <= std::clamp(std::max(from, to), 0, height - 1); ++row)
      reinterpret_cast<QRgb*>(pixels + row * stride)[col] = colour;
  };
  auto columnOf = [&](const Column& column) {
    const double px = x->coordToPixel(column.key) - area.left();
    return px >= 0 && px < width ? static_cast<int>(px) : -1;
  };
  auto rowOf = [&](double value) {
    const double py = y->coordToPixel(value) - area.top();
    return std::isfinite(py) ? static_cast<int>(std::clamp(py, -1.0, static_cast<double>(height))) : -1;
  };
  for (const Column& column : columns_) {
    const int col = columnOf(column);
    if (col >= 0) paint(col, rowOf(column.high), rowOf(column.low), band_);
  }
  int lastCol = -2;
  int lastRow = 0;
  for (const Column& column : columns_) {
    const int col = columnOf(column);
    if (col < 0) continue;
    const int row = std::max(rowOf(column.mean), 1);
    paint(col, row - 1, row, mean_);
    if (col - lastCol <= 2 && col > lastCol) paint(col, lastRow, row, mean_);
    lastCol = col;
    lastRow = row;
  }
  painter->drawImage(area.topLeft(), image_);
}

}  // namespace kvt::ui
