#pragma once
// The line of the channel chart, drawn straight from the chart's rows (no
// copy of the points). Where the view holds no more points than the plot
// has pixel columns, each point is drawn and joined to the next, with a
// dot on each when the view holds few; a pause in reception breaks the
// line. Where it holds more, each pixel column shows the span from the
// least to the greatest value of its points as a light band, and their mean
// as the line: the envelope of the values and their trend, never a solid
// block of crossing lines.

#include <qcustomplot.h>

namespace kvt::ui {

class ChartRows;

class ChannelLine : public QCPAbstractPlottable {
  Q_OBJECT

 public:
  ChannelLine(QCPAxis* keyAxis, QCPAxis* valueAxis, const ChartRows& rows);

  // Whether the view, as it stands, is drawn point by point (else as the envelope).
  bool DrawsEachPoint() const;

  // Not selectable: the chart finds the row under the mouse itself.
  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  // The points in view, and one beyond each end so the line leaves the plot's edges.
  void DrawPoints(QCPPainter* painter, int first, int last) const;
  void DrawEnvelope(QCPPainter* painter, int first, int last) const;
  // The visible points first..last - 1.
  std::pair<int, int> PointsInView() const;

  const ChartRows& rows_;
};

}  // namespace kvt::ui
