#pragma once
// The min–max band of a zoomed-out trend chart with its mean line: per pixel
// column a bar from the smallest to the largest value and a mark at the
// mean, joined to its neighbour's, written as pixels into the charts' own
// image. A polygon or a line per column costs tens of milliseconds at a few
// thousand columns of a jagged mission; this costs a write of the pixels it
// colours.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace kvt::ui {

class PixelBand {
 public:
  // One pixel column of the band: its rows from the area's top, `top` ≤
  // `bottom`, and the mean's row (marked two pixels high, so that a column
  // alone shows its mean too). Columns come in time order; a pass's gap
  // leaves columns out, and the mean line breaks there.
  struct Column {
    int column = 0;
    int top = 0;
    int bottom = 0;
    int mean = 0;
  };

  PixelBand(QRgb band, QRgb mean) : band_(band), mean_(mean) {}

  // Writes `columns` into `image` (32 bits a pixel) within `area`, in the image's pixels.
  void Write(QImage& image, const QRect& area, const std::vector<Column>& columns);

 private:
  void WriteBandByRows(uchar* pixels, qsizetype stride, int height, int from, int to);
  void WriteBandByStrips(uchar* pixels, qsizetype stride, int from, int to) const;
  void WriteMean(uchar* pixels, qsizetype stride, int width, int height, const std::vector<Column>& columns) const;

  QRgb band_;
  QRgb mean_;
  // Kept between drawings: each pixel column's band rows (none where top > bottom).
  using Row = int;
  std::vector<Row> top_;
  std::vector<Row> bottom_;
  // WriteBandByRows' set of columns inside the band at a row, a bit each, and
  // where columns go in or come out: changeColumn_ from changeStart_[row] on.
  std::vector<std::uint64_t> inside_;
  std::vector<QRgb> bandRow_;
  std::vector<int> changeStart_;
  std::vector<int> changeColumn_;
  std::vector<int> placed_;
};

}  // namespace kvt::ui
