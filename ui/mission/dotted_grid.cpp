#include "ui/mission/dotted_grid.h"

#include <cmath>

namespace kvt::ui {

DottedGrid::DottedGrid(QCPAxis* axis) : QCPLayerable(axis->parentPlot(), QString(), axis->axisRect()), axis_(axis) {
  QCPGrid* own = axis->grid();
  own->setVisible(false);
  // In the own grid's place: on its layer, over the limit bands, and just
  // before its axis (placed again after it), which is drawn over it.
  setLayer(own->layer());
  axis->setLayer(axis->layer());
}

void DottedGrid::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

QRect DottedGrid::clipRect() const { return axis_->axisRect()->rect(); }

void DottedGrid::MakeLine(int length) {
  const QSize size = Vertical() ? QSize(1, length) : QSize(length, 1);
  line_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  line_.fill(Qt::transparent);
  QCPPainter painter(&line_);
  painter.setAntialiasing(false);
  painter.setPen(axis_->grid()->pen());
  if (Vertical()) painter.drawLine(QLine(0, length - 1, 0, 0));
  else painter.drawLine(QLine(0, 0, length - 1, 0));
}

bool DottedGrid::CopiesOnto(const QCPPainter* painter) {
  // A copy is the same pixels only where a pixel of the line is a pixel of
  // the device: no scale (a display at 150 %, a picture saved larger).
  const QTransform transform = painter->deviceTransform();
  return transform.type() <= QTransform::TxTranslate && transform.dx() == std::trunc(transform.dx()) &&
         transform.dy() == std::trunc(transform.dy());
}

void DottedGrid::draw(QCPPainter* painter) {
  const QCPGrid* grid = axis_->grid();
  const QRect area = clipRect();
  if (area.isEmpty() || grid->pen().style() == Qt::NoPen) return;
  const bool copy = CopiesOnto(painter);
  const int length = Vertical() ? area.height() : area.width();
  if (copy && ((Vertical() ? line_.height() : line_.width()) != length || line_.isNull())) MakeLine(length);

  const QVector<double> ticks = axis_->tickVector();
  const QCPRange range = axis_->range();
  // A tick at zero gets the zero line, solid, where the range holds zero.
  const double epsilon = range.size() * 1e-6;
  const bool zeroLine = grid->zeroLinePen().style() != Qt::NoPen && range.lower < 0 && range.upper > 0;
  const auto across = [&](double at) {
    return Vertical() ? QLineF(at, area.bottom(), at, area.top()) : QLineF(area.left(), at, area.right(), at);
  };
  bool zeroDrawn = false;
  for (const double tick : ticks) {
    const double at = axis_->coordToPixel(tick);
    if (zeroLine && !zeroDrawn && std::abs(tick) < epsilon) {
      zeroDrawn = true;
      painter->setPen(grid->zeroLinePen());
      painter->drawLine(across(at));
      continue;
    }
    if (!copy) {
      painter->setPen(grid->pen());
      painter->drawLine(across(at));
      continue;
    }
    const int pixel = static_cast<int>(std::lround(at));
    if (Vertical()) {
      if (pixel >= area.left() && pixel <= area.right()) painter->drawImage(QPoint(pixel, area.top()), line_);
    } else if (pixel >= area.top() && pixel <= area.bottom()) {
      painter->drawImage(QPoint(area.left(), pixel), line_);
    }
  }
}

}  // namespace kvt::ui
