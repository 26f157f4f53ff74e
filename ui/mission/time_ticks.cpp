#include "ui/mission/time_ticks.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace kvt::ui {
namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// A step of the axis: seconds, or whole months (months then stands for the step).
struct Step {
  double seconds;
  int months;
  const char* format;
};

// From the finest to the coarsest; the first whose labels fit is taken.
constexpr Step kSteps[] = {
    {1, 0, "yyyy-MM-dd\nHH:mm:ss"},   {2, 0, "yyyy-MM-dd\nHH:mm:ss"},   {5, 0, "yyyy-MM-dd\nHH:mm:ss"},
    {10, 0, "yyyy-MM-dd\nHH:mm:ss"},  {15, 0, "yyyy-MM-dd\nHH:mm:ss"},  {30, 0, "yyyy-MM-dd\nHH:mm:ss"},
    {kMinute, 0, "yyyy-MM-dd\nHH:mm"},      {2 * kMinute, 0, "yyyy-MM-dd\nHH:mm"},  {5 * kMinute, 0, "yyyy-MM-dd\nHH:mm"},
    {10 * kMinute, 0, "yyyy-MM-dd\nHH:mm"}, {15 * kMinute, 0, "yyyy-MM-dd\nHH:mm"}, {30 * kMinute, 0, "yyyy-MM-dd\nHH:mm"},
    {kHour, 0, "yyyy-MM-dd\nHH:mm"},        {2 * kHour, 0, "yyyy-MM-dd\nHH:mm"},    {3 * kHour, 0, "yyyy-MM-dd\nHH:mm"},
    {6 * kHour, 0, "yyyy-MM-dd\nHH:mm"},    {12 * kHour, 0, "yyyy-MM-dd\nHH:mm"},
    {kDay, 0, "yyyy-MM-dd"},  {2 * kDay, 0, "yyyy-MM-dd"},  {5 * kDay, 0, "yyyy-MM-dd"},  {10 * kDay, 0, "yyyy-MM-dd"},
    {0, 1, "yyyy-MM-dd"},     {0, 2, "yyyy-MM-dd"},         {0, 3, "yyyy-MM-dd"},         {0, 6, "yyyy-MM-dd"},
    {0, 12, "yyyy"},          {0, 24, "yyyy"},              {0, 60, "yyyy"},              {0, 120, "yyyy"},
    {0, 240, "yyyy"},         {0, 600, "yyyy"},
};

// Average lengths, only to tell how far apart ticks of a step lie.
double ApproximateSeconds(const Step& step) { return step.months > 0 ? step.months * 30.44 * kDay : step.seconds; }

QDateTime Utc(double seconds) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)), Qt::UTC); }

double SecondsOf(const QDate& date) {
  return static_cast<double>(QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()) / 1000.0;
}

std::vector<double> TicksOf(const Step& step, double from, double to) {
  std::vector<double> ticks;
  if (step.months == 0) {
    // Whole steps from 1970-01-01 00:00 UTC: a day's ticks at midnight UTC.
    for (double tick = std::ceil(from / step.seconds) * step.seconds; tick <= to; tick += step.seconds) ticks.push_back(tick);
    return ticks;
  }
  // The first of a month whose number since year 0 is a whole number of steps.
  const QDate first = Utc(from).date();
  int month = first.year() * 12 + first.month() - 1;
  month = (month + step.months - 1) / step.months * step.months;
  for (;; month += step.months) {
    const double tick = SecondsOf(QDate(month / 12, month % 12 + 1, 1));
    if (tick > to) break;
    if (tick >= from) ticks.push_back(tick);
  }
  return ticks;
}

}  // namespace

std::vector<TimeTick> TimeTicks(double from, double to, int pixels, const std::function<int(const QString&)>& labelWidth) {
  std::vector<TimeTick> ticks;
  if (!(to > from) || pixels <= 0) return ticks;
  const double pixelsPerSecond = pixels / (to - from);
  for (const Step& step : kSteps) {
    const QString format = QString::fromLatin1(step.format);
    // The widest label of the format: every digit as wide as an 8 is a fair bound.
    const QString sample = QString(format).replace(QRegularExpression(QStringLiteral("[yMdHms]")), QStringLiteral("8"));
    const int room = labelWidth(sample);
    if (ApproximateSeconds(step) * pixelsPerSecond < room * 1.3) continue;
    for (const double at : TicksOf(step, from, to)) ticks.push_back({at, Utc(at).toString(format)});
    break;
  }
  return ticks;
}

}  // namespace kvt::ui
