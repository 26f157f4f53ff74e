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
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const int width = area.width();
  const int height = area.height();
  for (const Column& column : columns_) {
    const double px = x->coordToPixel(column.key) - area.left();
    if (!(px >= 0 && px < width)) continue;
    const double top = y->coordToPixel(column.high) - area.top();
    const double bottom = y->coordToPixel(column.low) - area.top();
    if (!std::isfinite(top) || !std::isfinite(bottom)) continue;
    const int first = std::clamp(static_cast<int>(std::floor(std::min(top, bottom))), 0, height - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(std::max(top, bottom))), 0, height - 1);
    const int col = static_cast<int>(px);
    for (int row = first; row <= last; ++row) reinterpret_cast<QRgb*>(image.scanLine(row))[col] = band_;
    const double mean = y->coordToPixel(column.mean) - area.top();
    if (!std::isfinite(mean)) continue;
    const int meanRow = std::clamp(static_cast<int>(mean), 1, height - 1);
    for (int row = meanRow - 1; row <= meanRow; ++row) reinterpret_cast<QRgb*>(image.scanLine(row))[col] = mean_;
  }
  painter->drawImage(area.topLeft(), image);
}

}  // namespace kvt::ui
