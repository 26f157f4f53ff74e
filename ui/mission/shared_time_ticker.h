#pragma once
// The time axis of the mission's stacked charts: its ticks and labels are
// worked out once per range and handed to every chart's axis. Ticks and
// labels are in UTC: the date ticker places day and month ticks by the local
// time zone (an hour off midnight UTC in summer time, a day off the first of
// the month east of Greenwich) and looks the zone up for every label, which
// costs more than the rest of a chart's axes.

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
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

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
