#pragma once
// The trend charts' one paint buffer: an image cleared to the background
// colour rather than to transparent. Drawn onto the widget it is copied, not
// blended over a filled background, and the min–max band writes its pixels
// straight into it (PixelBand). A zoom or pan step redraws the whole window's
// width of charts, so every pass over their pixels counts.
//
// It serves a plot whose layers all share one buffer (QCPLayer::lmLogical):
// a buffered layer above would need a transparent buffer of its own.

#include <QColor>
#include <QImage>

#include <qcustomplot.h>

namespace kvt::ui {

class OpaquePaintBuffer : public QCPAbstractPaintBuffer {
 public:
  OpaquePaintBuffer(const QSize& size, double devicePixelRatio, QColor background);

  QCPPainter* startPainting() override;
  void draw(QCPPainter* painter) const override;
  // Whatever colour QCustomPlot asks for (transparent), the background.
  void clear(const QColor& colour) override;

 protected:
  void reallocateBuffer() override;

 private:
  QRgb background_;
  QImage image_;
};

}  // namespace kvt::ui
