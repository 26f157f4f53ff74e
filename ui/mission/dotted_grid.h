#pragma once
// The grid lines of a trend chart, written as pixels into the charts' own
// image: a dotted line at each tick, a pixel on and two off, and the zero
// line solid. Stroking dotted lines through a painter costs a tenth of a
// zoom or pan step of three charts a window wide; these cost their pixels.

#include <QImage>
#include <QRect>

#include <vector>

namespace kvt::ui {

struct GridLines {
  std::vector<int> columns;  // x of each vertical line, in the image's pixels
  std::vector<int> rows;     // y of each horizontal line
  int zeroRow = -1;          // y of the zero line, solid; -1: none
};

// Writes `lines` in `colour` into `image` (32 bits a pixel), within `area`.
void WriteGrid(QImage& image, const QRect& area, const GridLines& lines, QRgb colour);

}  // namespace kvt::ui
