#pragma once
// The min–max band of a zoomed-out trend chart with its mean line: per pixel
// column a bar from the smallest to the largest value and a mark at the mean,
// joined to its neighbour's, written straight into an image the size of the
// chart. A polygon or a line per column costs tens of milliseconds
// at a few thousand columns of a jagged mission; this costs a clear of the
// image and a write of the pixels it colours.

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
  QCPAxisRect* rect_;
  QRgb band_;
  QRgb mean_;
  std::vector<Column> columns_;
  // What draw() works in, kept between drawings: the image the size of the
  // chart, each column's pixel column, each pixel column's band rows.
  QImage image_;
  std::vector<int> pixelColumn_;
  using Row = std::int16_t;  // a chart is far less than 32,767 pixels high
  std::vector<Row> top_;
  std::vector<Row> bottom_;
};

}  // namespace kvt::ui
