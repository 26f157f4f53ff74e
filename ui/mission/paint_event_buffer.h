#pragma once
// The trend charts' paint buffer, which holds nothing. QCustomPlot draws a
// replot's layers into a buffer and copies that onto the widget at the paint
// event; the trend charts draw their layers at the paint event straight onto
// the widget instead (TrendCharts::paintEvent), and the min–max band writes
// its pixels straight into the window's own image (PixelBand). A zoom or pan
// step redraws the whole window's width of charts, and the copy of a buffer
// that size was a sixth of it.
//
// Where a replot would start drawing into the buffer, `drawingStarts` is
// called: the charts hide their layers there until they are painted, and
// the replot's layers pass over this buffer drawing nothing.

#include <QImage>

#include <functional>

#include <qcustomplot.h>

namespace kvt::ui {

class PaintEventBuffer : public QCPAbstractPaintBuffer {
 public:
  explicit PaintEventBuffer(std::function<void()> drawingStarts);

  // A painter for layers that draw nothing: on an image of one pixel.
  QCPPainter* startPainting() override;
  void draw(QCPPainter*) const override {}
  void clear(const QColor&) override { drawingStarts_(); }

 protected:
  void reallocateBuffer() override {}

 private:
  std::function<void()> drawingStarts_;
  QImage pixel_;
};

}  // namespace kvt::ui
