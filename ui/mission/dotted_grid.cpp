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

void DottedGrid::draw(QCPPainter* painter) {
  const QCPGrid* grid = axis_->grid();
  const QRect area = clipRect();
  if (area.isEmpty() || grid->pen().style() == Qt::NoPen) return;
  const int length = Vertical() ? area.height() : area.width();
  if ((Vertical() ? line_.height() : line_.width()) != length || line_.isNull()) MakeLine(length);

  const QVector<double> ticks = axis_->tickVector();
  const QCPRange range = axis_->range();
  // A tick at zero gets the zero line, solid, where the range holds zero.
  const double epsilon = range.size() * 1e-6;
  const bool zeroLine = grid->zeroLinePen().style() != Qt::NoPen && range.lower < 0 && range.upper > 0;
  bool zeroDrawn = false;
  for (const double tick : ticks) {
    const int at = static_cast<int>(std::lround(axis_->coordToPixel(tick)));
    if (zeroLine && !zeroDrawn && std::abs(tick) < epsilon) {
      zeroDrawn = true;
      painter->setPen(grid->zeroLinePen());
      if (Vertical()) painter->drawLine(QLine(at, area.bottom(), at, area.top()));
      else painter->drawLine(QLine(area.left(), at, area.right(), at));
      continue;
    }
    if (Vertical()) {
      if (at >= area.left() && at <= area.right()) painter->drawImage(QPoint(at, area.top()), line_);
    } else if (at >= area.top() && at <= area.bottom()) {
      painter->drawImage(QPoint(area.left(), at), line_);
    }
  }
}

}  // namespace kvt::ui
