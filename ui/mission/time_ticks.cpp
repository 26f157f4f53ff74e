#include "ui/mission/time_ticks.h"

#include <QDateTime>

#include <cmath>

namespace kvt::ui {
namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// A step of the axis: seconds, or whole months (months then stands for the
// step); its labels' format, and the widest label it can give (every digit
// as wide as an 8 is a fair bound).
struct TimeStep {
  double seconds;
  int months;
  const char* format;
  const char* widest;
};

constexpr const char* kSeconds = "yyyy-MM-dd\nHH:mm:ss";
constexpr const char* kSecondsWidest = "8888-88-88\n88:88:88";
constexpr const char* kMinutes = "yyyy-MM-dd\nHH:mm";
constexpr const char* kMinutesWidest = "8888-88-88\n88:88";
constexpr const char* kDays = "yyyy-MM-dd";
constexpr const char* kDaysWidest = "8888-88-88";
constexpr const char* kYears = "yyyy";
constexpr const char* kYearsWidest = "8888";

// From the finest to the coarsest; the first whose labels fit is taken.
constexpr TimeStep kSteps[] = {
    {1, 0, kSeconds, kSecondsWidest},          {2, 0, kSeconds, kSecondsWidest},
    {5, 0, kSeconds, kSecondsWidest},          {10, 0, kSeconds, kSecondsWidest},
    {15, 0, kSeconds, kSecondsWidest},         {30, 0, kSeconds, kSecondsWidest},
    {kMinute, 0, kMinutes, kMinutesWidest},    {2 * kMinute, 0, kMinutes, kMinutesWidest},
    {5 * kMinute, 0, kMinutes, kMinutesWidest}, {10 * kMinute, 0, kMinutes, kMinutesWidest},
    {15 * kMinute, 0, kMinutes, kMinutesWidest}, {30 * kMinute, 0, kMinutes, kMinutesWidest},
    {kHour, 0, kMinutes, kMinutesWidest},      {2 * kHour, 0, kMinutes, kMinutesWidest},
    {3 * kHour, 0, kMinutes, kMinutesWidest},  {6 * kHour, 0, kMinutes, kMinutesWidest},
    {12 * kHour, 0, kMinutes, kMinutesWidest}, {kDay, 0, kDays, kDaysWidest},
    {2 * kDay, 0, kDays, kDaysWidest},         {5 * kDay, 0, kDays, kDaysWidest},
    {10 * kDay, 0, kDays, kDaysWidest},        {0, 1, kDays, kDaysWidest},
    {0, 2, kDays, kDaysWidest},                {0, 3, kDays, kDaysWidest},
    {0, 6, kDays, kDaysWidest},                {0, 12, kYears, kYearsWidest},
    {0, 24, kYears, kYearsWidest},             {0, 60, kYears, kYearsWidest},
    {0, 120, kYears, kYearsWidest},            {0, 240, kYears, kYearsWidest},
    {0, 600, kYears, kYearsWidest},
};

// Average lengths, only to tell how far apart ticks of a step lie.
double ApproximateSeconds(const TimeStep& step) { return step.months > 0 ? step.months * 30.44 * kDay : step.seconds; }

QDateTime Utc(double seconds) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)), Qt::UTC); }

double SecondsOf(const QDate& date) {
  return static_cast<double>(QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()) / 1000.0;
}

std::vector<double> TicksOf(const TimeStep& step, double from, double to) {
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
  for (const TimeStep& step : kSteps) {
    // A label's width and a third of it between two labels.
    if (ApproximateSeconds(step) * pixelsPerSecond < labelWidth(QString::fromLatin1(step.widest)) * 1.3) continue;
    const QString format = QString::fromLatin1(step.format);
    for (const double at : TicksOf(step, from, to)) ticks.push_back({at, Utc(at).toString(format)});
    break;
  }
  return ticks;
}

}  // namespace kvt::ui
