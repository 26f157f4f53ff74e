#pragma once
// The time axis of the mission's stacked charts: its ticks and labels are
// worked out once per range and handed to every chart's axis, the labels
// formatted in UTC straight away (the date ticker goes through the local
// time zone for each, which costs more than the rest of a chart's axes).

#include <QLocale>
#include <QString>
#include <QVector>

#include <qcustomplot.h>

namespace kvt::ui {

class SharedTimeTicker : public QCPAxisTickerDateTime {
 public:
  void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                QVector<double>* subTicks, QVector<QString>* tickLabels) override;

 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

 private:
  QCPRange range_{0, 0};
  QLocale locale_;
  QChar formatChar_;
  int precision_ = -1;
  QString format_;
  int tickCount_ = -1;
  QVector<double> ticks_;
  QVector<double> subTicks_;
  QVector<QString> labels_;
};

}  // namespace kvt::ui
