#pragma once
// The grid lines of one axis of a trend chart, each a copy of one dotted
// line that Qt drew once, rather than stroked dot by dot at every redraw:
// the same pixels as the axis' own grid, which a zoom or pan step of three
// charts a window wide would otherwise spend a tenth of its time on.

#include <QImage>

#include <qcustomplot.h>

namespace kvt::ui {

class DottedGrid : public QCPLayerable {
  Q_OBJECT

 public:
  // Takes the place of `axis`' own grid (hidden): its pens, its place among the plot's layers.
  explicit DottedGrid(QCPAxis* axis);

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;
  QRect clipRect() const override;

 private:
  // Whether a copy of the line lands pixel for pixel on `painter`'s device;
  // where it would not, each line is stroked as the axis' own grid does.
  static bool CopiesOnto(const QCPPainter* painter);
  bool Vertical() const { return axis_->orientation() == Qt::Horizontal; }
  // One grid line across `length` pixels, drawn as QCPGrid draws it: a
  // vertical one from the bottom up, a horizontal one from the left.
  void MakeLine(int length);

  QCPAxis* axis_;
  QImage line_;
};

}  // namespace kvt::ui
