#pragma once
// Ticks of the chart's x axis: one per shown row, labelled with the row's
// label, thinned to a round step where the labels would overlap.

#include <QString>
#include <QVector>

#include <qcustomplot.h>

namespace kvt::ui {

class RowLabelTicker : public QCPAxisTicker {
 public:
  // `labels` holds the label of row r at index r - 1 and outlives the ticker.
  RowLabelTicker(const QVector<QString>& labels, const QCPAxis& axis);

  // Room one label needs on the axis, in pixels, gap included.
  void SetLabelWidth(int pixels) { labelWidth_ = pixels; }

  // Rows between two ticks when `visibleRows` rows share the axis: 1, 2, 5, 10, 20, 50, ...
  int RowStep(int visibleRows) const;

  void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

 private:
  const QVector<QString>& labels_;
  const QCPAxis& axis_;
  int labelWidth_ = 60;
};

}  // namespace kvt::ui
