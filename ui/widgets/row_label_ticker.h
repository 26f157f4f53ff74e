#pragma once
// Ticks of the chart's x axis when it counts rows: one per shown row,
// labelled with the row's label, thinned to a round step where the labels
// would overlap. Labels are asked for only for the ticks drawn.

#include <QString>

#include <functional>

#include <qcustomplot.h>

namespace kvt::ui {

class RowLabelTicker : public QCPAxisTicker {
 public:
  using RowLabels = std::function<QString(int row)>;

  explicit RowLabelTicker(const QCPAxis& axis);

  // Rows 1..rows, labelled by `label`.
  void SetRows(int rows, RowLabels label);
  // Room one label needs on the axis, in pixels, gap included.
  void SetLabelWidth(int pixels) { labelWidth_ = pixels; }

  // Rows between two ticks when `visibleRows` rows share the axis: 1, 2, 5, 10, 20, 50, ...
  int RowStep(int visibleRows) const;

  void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

 private:
  const QCPAxis& axis_;
  int rows_ = 0;
  RowLabels label_;
  int labelWidth_ = 60;
};

}  // namespace kvt::ui
