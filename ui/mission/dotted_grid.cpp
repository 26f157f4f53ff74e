/*
 * Writes grid lines straight into a 32-bit image's pixel rows, clipped to the part of the area
 * inside the image: vertical and horizontal lines dotted every third pixel, and the zero row
 * filled solid.
 */
#include "ui/mission/dotted_grid.h"

#include <algorithm>

namespace kvt::ui {
namespace {

constexpr int kDotEvery = 3;  // a pixel on, two off

}  // namespace

void WriteGrid(QImage& image, const QRect& area, const GridLines& lines, QRgb colour) {
  const QRect inside = area & image.rect();
  // An area wholly off the image, or an image of other than 32 bits a pixel, gets nothing, since
  // each pixel below is read as one QRgb.
  if (inside.isEmpty() || image.depth() != 32) return;
  const qsizetype stride = image.bytesPerLine();
  // Each row starts bytesPerLine bytes after the previous one.
  auto pixel = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.bits() + y * stride)[x]; };
  // Dots counted from the area's corner, so that the lines of neighbouring ticks look alike.
  for (const int x : lines.columns) {
    if (x < inside.left() || x > inside.right()) continue;
    for (int y = inside.bottom() - (inside.bottom() - area.bottom()) % kDotEvery; y >= inside.top(); y -= kDotEvery) pixel(x, y) = colour;
  }
  for (const int y : lines.rows) {
    // The zero row is skipped here so that it is drawn once, solid, below.
    if (y < inside.top() || y > inside.bottom() || y == lines.zeroRow) continue;
    QRgb* line = &pixel(0, y);
    for (int x = inside.left() + (inside.left() - area.left()) % kDotEvery; x <= inside.right(); x += kDotEvery) line[x] = colour;
  }
  if (lines.zeroRow >= inside.top() && lines.zeroRow <= inside.bottom()) {
    QRgb* line = &pixel(0, lines.zeroRow);
    std::fill(line + inside.left(), line + inside.right() + 1, colour);
  }
}

}  // namespace kvt::ui
