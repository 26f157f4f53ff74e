// The chart as a picture file shows it (ChannelChart::ExportView): a title,
// a line naming the log and the records shown, a named x axis.

#include "ui/widgets/channel_chart.h"

#include <QDateTime>
#include <QFont>
#include <QTimeZone>

#include <cmath>
#include <cstddef>
#include <limits>

#include "base/number_format.h"

namespace kvt::ui {
// Walks every row, keeps the first and last row whose key is finite and inside the x range, and
// the earliest and latest finite reception time among those rows.
QString ChannelChart::ShownSpanText() const {
  const QCPRange shown = xAxis->range();
  int firstRow = 0;
  int lastRow = 0;
  double firstTime = kNoKey;
  double lastTime = kNoKey;
  for (int row = 1; row <= RowCount(); ++row) {
    const double key = KeyOf(row);
    if (!std::isfinite(key) || !shown.contains(key)) continue;
    if (firstRow == 0) firstRow = row;
    lastRow = row;
    // Rows are 1-based and times 0-based, so row 5 reads entry 4; with no times, or too few, the
    // time is NaN and skipped.
    const double time = series_.times && series_.times->size() >= std::size_t(row) ? (*series_.times)[row - 1] : kNoKey;
    if (!std::isfinite(time)) continue;
    // Both bounds start as NaN, and any comparison with NaN is false, so the first finite time
    // seeds each of them; after that they keep the minimum and the maximum.
    if (!(time >= firstTime)) firstTime = time;  // also the first one (NaN)
    if (!(time <= lastTime)) lastTime = time;
  }
  if (firstRow == 0) return QStringLiteral("no records");
  QString text = QStringLiteral("records %1 to %2")
                     .arg(QString::fromStdString(FormatWholeNumber(firstRow)),
                          QString::fromStdString(FormatWholeNumber(lastRow)));
  // Times are only appended where at least one shown row had a finite time.
  if (std::isfinite(firstTime)) {
    const auto at = [](double seconds) {
      // Seconds become milliseconds rounded to the nearest, so 1.2345 s is 1235 ms, read in UTC.
      return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)), QTimeZone::utc());
    };
    const QDateTime first = at(firstTime);
    const QDateTime last = at(lastTime);
    const QString dateAndTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    text += QStringLiteral(", %1 to %2 UTC")
                .arg(first.toString(dateAndTime),
                     last.toString(first.date() == last.date() ? QStringLiteral("hh:mm:ss") : dateAndTime));
  }
  return text;
}

// Reshapes the chart for a picture: bold title in a new row 0, subtitle in row 1, ticks showing
// date and time on two lines, and an x axis label naming the shown axis; the old tick format is
// kept for the destructor.
ChannelChart::ExportView::ExportView(ChannelChart& chart, const QString& logName)
    : chart_(chart),
      title_(chart.ValueLabel()),
      subtitle_(QStringLiteral("%1: %2").arg(logName, chart.ShownSpanText())),
      timeFormat_(chart.timeTicker_->dateTimeFormat()) {
  QFont titleFont = chart_.font();
  titleFont.setBold(true);
  QCPLayoutGrid* layout = chart_.plotLayout();
  // Both rows go in above the existing ones, so the axis rect moves down by two rows.
  layout->insertRow(0);
  layout->insertRow(1);
  auto* title = new QCPTextElement(&chart_, title_, titleFont);
  auto* subtitle = new QCPTextElement(&chart_, subtitle_, chart_.xAxis->tickLabelFont());
  layout->addElement(0, 0, title);
  layout->addElement(1, 0, subtitle);
  titleElement_ = title;
  subtitleElement_ = subtitle;
  chart_.timeTicker_->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nhh:mm:ss"));
  chart_.xAxis->setLabelFont(chart_.xAxis->tickLabelFont());
  chart_.xAxis->setLabel(chart_.shownAxis_ == Axis::ReceptionTime ? QStringLiteral("Reception time (UTC)")
                                                                   : QStringLiteral("Record number"));
}

// Takes out the two text elements, drops the rows they leave empty, restores the tick format,
// clears the axis label and queues a replot so the widget redraws as before.
ChannelChart::ExportView::~ExportView() {
  QCPLayoutGrid* layout = chart_.plotLayout();
  layout->remove(subtitleElement_);
  layout->remove(titleElement_);
  layout->simplify();  // the two empty rows go
  chart_.timeTicker_->setDateTimeFormat(timeFormat_);
  chart_.xAxis->setLabel(QString());
  chart_.replot(rpQueuedReplot);
}

}  // namespace kvt::ui
