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
  meanRow_.resize(columns_.size());
  top_.assign(static_cast<std::size_t>(width), static_cast<Row>(height));
  bottom_.assign(static_cast<std::size_t>(width), Row{-1});
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int col = pixelColumn_[i] = columnOf(columns_[i]);
    if (col < 0) continue;
    meanRow_[i] = std::max(rowOf(columns_[i].mean), 1);
    const int high = rowOf(columns_[i].high);
    const int low = rowOf(columns_[i].low);
    top_[col] = static_cast<Row>(std::min<int>(top_[col], clampRow(std::min(high, low))));
    bottom_[col] = static_cast<Row>(std::max<int>(bottom_[col], clampRow(std::max(high, low))));
  }

  if (QImage* target = DirectTarget(painter, area)) {
    const qsizetype stride = target->bytesPerLine();
    Write(target->bits() + area.top() * stride + area.left() * static_cast<qsizetype>(sizeof(QRgb)), stride, height);
    return;
  }
  // Elsewhere (a picture saved, a screen scaled): into an image of its own, clear but for the band, drawn over.
  // It is kept from one drawing to the next: only a new size makes another.
  if (image_.size() != area.size()) image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  Write(image_.bits(), image_.bytesPerLine(), height);
  painter->drawImage(area.topLeft(), image_);
}

QImage* PixelBand::DirectTarget(QCPPainter* painter, const QRect& area) const {
  QPaintDevice* device = painter->device();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const bool opaque = qAlpha(band_) == 255 && qAlpha(mean_) == 255;
  const bool plain = image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied;
  if (!opaque || !plain || image->devicePixelRatio() != 1.0 || !painter->transform().isIdentity()) return nullptr;
  return image->rect().contains(area) ? image : nullptr;
}

void PixelBand::Write(uchar* pixels, qsizetype stride, int height) const {
  const int width = static_cast<int>(top_.size());
  // Down each column from its band's top to its bottom, but a strip of rows
  // at a time: going down a whole chart, every pixel lies on another memory
  // page, and the page look-ups, not the writes, cost most. A strip's pages
  // stay at hand while all its columns are written.
  constexpr Row kStripRows = 32;
  const Row from = *std::min_element(top_.begin(), top_.end());
  const Row to = *std::max_element(bottom_.begin(), bottom_.end());
  for (Row stripTop = from; stripTop <= to; stripTop += kStripRows) {
    const Row stripBottom = std::min<Row>(stripTop + kStripRows - 1, to);
    for (int col = 0; col < width; ++col) {
      const Row first = std::max(top_[col], stripTop);
      const Row last = std::min(bottom_[col], stripBottom);
      uchar* at = pixels + first * stride + col * static_cast<qsizetype>(sizeof(QRgb));
      for (Row row = first; row <= last; ++row, at += stride) *reinterpret_cast<QRgb*>(at) = band_;
    }
  }

  // The mean line over the band: a mark two pixels high per column, joined
  // to the one before where they are neighbours.
  auto clampRow = [&](int row) { return std::clamp(row, 0, height - 1); };
  auto paint = [&](int col, int from, int to) {
    for (int row = clampRow(std::min(from, to)); row <= clampRow(std::max(from, to)); ++row)
      reinterpret_cast<QRgb*>(pixels + row * stride)[col] = mean_;
  };
  int lastCol = -2;
  int lastRow = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int col = pixelColumn_[i];
    if (col < 0) continue;
    const int row = meanRow_[i];
    paint(col, row - 1, row);
    if (col - lastCol <= 2 && col > lastCol) paint(col, lastRow, row);
    lastCol = col;
    lastRow = row;
  }
}

}  // namespace kvt::ui
