/*
 * Keeps the last generated ticks, subticks and labels together with the inputs that produced them,
 * so the one ticker shared by the stacked axes computes them once per range and then only copies
 * them. Tick placement and labels are worked out in UTC.
 */
#include "ui/mission/shared_time_ticker.h"

#include <QDateTime>

namespace kvt::ui {

void SharedTimeTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                                QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) {
  // The ticker's own date format and tick count are compared as well, so changing either
  // recomputes the ticks.
  const bool same = range == range_ && locale == locale_ && formatChar == formatChar_ && precision == precision_ &&
                    dateTimeFormat() == format_ && tickCount() == tickCount_;
  if (!same) {
    range_ = range;
    locale_ = locale;
    formatChar_ = formatChar;
    precision_ = precision;
    format_ = dateTimeFormat();
    tickCount_ = tickCount();
    QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks_, &subTicks_, &labels_);
  }
  ticks = ticks_;
  if (subTicks) *subTicks = subTicks_;
  if (tickLabels) *tickLabels = labels_;
}

QVector<double> SharedTimeTicker::createTickVector(double tickStep, const QCPRange& range) {
  // Steps from 1970-01-01 00:00 UTC: steps of whole days fall on midnight UTC as they are.
  QVector<double> ticks = QCPAxisTicker::createTickVector(tickStep, range);
  if (mDateStrategy != dsUniformDayInMonth) return ticks;
  // Steps of months are some 30 days: each moved to the first of the month nearest it.
  for (double& tick : ticks) {
    // Ticks are seconds since the epoch; QDateTime takes milliseconds.
    QDate date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tick * 1000.0), Qt::UTC).date();
    // A tick on 17 March becomes 1 April, one on 14 March becomes 1 March.
    if (date.day() > 15) date = date.addMonths(1);
    tick = static_cast<double>(QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()) / 1000.0;
  }
  return ticks;
}

QString SharedTimeTicker::getTickLabel(double tick, const QLocale& locale, QChar, int) {
  // The format character and precision are ignored; every label is the date format applied in UTC.
  return locale.toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tick * 1000.0), Qt::UTC), dateTimeFormat());
}

}  // namespace kvt::ui
