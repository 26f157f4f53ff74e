#pragma once
// The min–max band of a zoomed-out trend chart with its mean line: per pixel
// column a bar from the smallest to the largest value and a mark at the mean,
// joined to its neighbour's, written as pixels. A polygon or a line per
// column costs tens of milliseconds at a few thousand columns of a jagged
// mission; this costs a write of the pixels it colours, straight into the
// image painted (the window's own at a paint event, see PaintEventBuffer),
// or else into an image of its own drawn over the chart.

#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

#include <qcustomplot.h>

namespace kvt::ui {

class PixelBand : public QCPLayerable {
  Q_OBJECT

 public:
  struct Column {
    double key = 0;  // seconds since 1970 UTC, where the column lies
    double low = 0;
    double high = 0;
    double mean = 0;  // marked two pixels high, so that a column alone shows its mean too
    // Columns come in time order; a pass's gap leaves columns out, and the line breaks there.
  };

  PixelBand(QCPAxisRect* rect, QColor band, QColor mean);

  void SetColumns(std::vector<Column> columns) { columns_ = std::move(columns); }
  void Clear() { columns_.clear(); }
  bool IsEmpty() const { return columns_.empty(); }

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;
  QRect clipRect() const override;

 private:
  // The image the painter paints into, where the band can be written into it
  // straight (the window's image at a paint event, an image saved), with
  // `area`'s top left corner in it; null elsewhere.
  QImage* DirectTarget(QCPPainter* painter, const QRect& area, QPoint& at) const;
  // The band and the mean line into pixels from the chart's top left corner.
  void Write(uchar* pixels, qsizetype stride, int height);
  void WriteBandByRows(uchar* pixels, qsizetype stride, int height, int from, int to);
  void WriteBandByStrips(uchar* pixels, qsizetype stride, int from, int to) const;
  void WriteMean(uchar* pixels, qsizetype stride, int height) const;

  QCPAxisRect* rect_;
  QRgb band_;
  QRgb mean_;
  std::vector<Column> columns_;
  // What draw() works in, kept between drawings: the image the size of the
  // chart, each column's pixel column and mean row, each pixel column's band rows.
  QImage image_;
  std::vector<int> pixelColumn_;
  std::vector<int> meanRow_;
  using Row = int;
  std::vector<Row> top_;
  std::vector<Row> bottom_;
  // Write()'s set of columns inside the band at a row, a bit each, and where
  // columns go in or come out: changeColumn_ from changeStart_[row] on.
  std::vector<std::uint64_t> inside_;
  std::vector<QRgb> bandRow_;
  std::vector<int> changeStart_;
  std::vector<int> changeColumn_;
  std::vector<int> placed_;
};

}  // namespace kvt::ui
