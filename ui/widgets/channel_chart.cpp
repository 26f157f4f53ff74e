/*
 * Draws one channel with QCustomPlot. ShowSeries lays the series into points_, keyed by reception
 * time or by record number, and switches the x-axis ticker to match. ResetView or a kept range
 * then sets both axes, and ShowMarker places the marker on its own buffered layer. AppendRows
 * extends the points in place where it can and lays everything out again where it cannot. Hovering
 * shows a point's tooltip, a click waits out the double-click interval before RowClicked, a double
 * click resets the view, and dropped local files are passed on through FilesDropped.
 */
#include "ui/widgets/channel_chart.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_format.h"
#include "ui/file_names.h"
#include "ui/widgets/channel_line.h"
#include "ui/widgets/row_label_ticker.h"

namespace kvt::ui {
namespace {

// How near, in pixels, the mouse must be to a point to hover or click it.
constexpr int kPointReach = 6;
// Pixels between two labels of the record axis.
constexpr int kLabelGap = 12;
// Tick labels are this much smaller than the chart's own font.
constexpr double kTickFontRatio = 7.5 / 8.25;
// Records spanning more than this many seconds get dates in their time ticks.
constexpr double kSecondsPerDay = 86400.0;
// A view of the reception times narrower than this has ticks within a second.
constexpr double kSecondsWithoutMilliseconds = 8.0;
const QColor kLineColour(0, 0, 160);
const QColor kMarkerColour(220, 0, 0);

// Only local-file URLs count; a null mime object or one without URLs gives an empty list, and
// other URLs are skipped. Each path is taken through LocalPath.
QByteArrayList LocalFiles(const QMimeData* mime) {
  QByteArrayList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(QByteArray::fromStdString(LocalPath(url)));
  }
  return paths;
}

}  // namespace

ChannelChart::ChannelChart(QWidget* parent) : QCustomPlot(parent) {
  setAcceptDrops(true);
  // The user can only drag and zoom the x axis; the y range is always set by FitValueRange.
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);
  // The default locale without group separators, so a tick reads 12000 rather than 12,000.
  QLocale numbers;
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(numbers);

  xAxis->setSubTicks(false);
  rowTicker_ = QSharedPointer<RowLabelTicker>::create(*xAxis);
  timeTicker_ = QSharedPointer<QCPAxisTickerDateTime>::create();
  // Times are seconds since 1970 UTC, and the ticks show them in UTC too.
  timeTicker_->setDateTimeSpec(Qt::UTC);
  xAxis->setTicker(rowTicker_);
  // A zoom into a few seconds needs the milliseconds in the time ticks; a zoom out, not.
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
    // The ticker is checked because a range change also fires while the row ticker is shown.
    if (shownAxis_ == Axis::ReceptionTime && xAxis->ticker() == timeTicker_) timeTicker_->setDateTimeFormat(TimeFormat());
  });

  line_ = new ChannelLine(xAxis, yAxis, points_);
  line_->setPen(QPen(kLineColour));

  // The marker has a layer of its own: moving it redraws only the marker.
  addLayer(QStringLiteral("marker"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
  layer(QStringLiteral("marker"))->setMode(QCPLayer::lmBuffered);
  markerLine_ = new QCPItemStraightLine(this);
  markerLine_->setLayer(QStringLiteral("marker"));
  markerLine_->setPen(QPen(kMarkerColour, 1, Qt::DashLine));
  markerLine_->setSelectable(false);
  markerPoint_ = new QCPItemTracer(this);
  markerPoint_->setLayer(QStringLiteral("marker"));
  markerPoint_->setStyle(QCPItemTracer::tsCircle);
  markerPoint_->setPen(QPen(kMarkerColour, 1.5));
  markerPoint_->setSize(8);
  markerPoint_->setSelectable(false);

  emptyText_ = new QCPItemText(this);
  // Ratio coordinates (0.5, 0.5) keep the text centred however the axis rect is resized.
  emptyText_->position->setType(QCPItemPosition::ptAxisRectRatio);
  emptyText_->position->setCoords(0.5, 0.5);
  emptyText_->setPositionAlignment(Qt::AlignCenter);
  emptyText_->setColor(QColor(96, 96, 96));
  emptyText_->setSelectable(false);

  clickTimer_.setSingleShot(true);
  // Emits the row saved at release; a double click stops the timer first, so no RowClicked
  // follows.
  connect(&clickTimer_, &QTimer::timeout, this, [this] { emit RowClicked(clickedRow_); });

  // Fonts come first so ShowRowTicker measures labels in the tick font. Laying out the series
  // before ResetView gives it points to fit.
  UpdateTickFonts();
  ShowSeries();
  ResetView();
}

void ChannelChart::SetSeries(Series series, bool keepRange) {
  // Another channel of the same records: the points stay where they are, only their values change.
  const bool sameRows = series.rows > 0 && series.rows == series_.rows && series.times == series_.times;
  series_ = std::move(series);
  // A marked row beyond the new rows is cleared rather than pointing past the end.
  if (markedRow_ > RowCount()) markedRow_ = 0;
  // Saved before ShowSeries, which may swap the ticker and rebuild the points.
  const QCPRange shown = xAxis->range();
  const Axis axisBefore = shownAxis_;
  if (sameRows) {
    points_.SetValues(series_.value);
    yAxis->setLabel(ValueLabel());
  } else {
    ShowSeries();
  }
  // A kept range is only valid on the same kind of axis: record numbers read as seconds would show
  // nothing.
  if (keepRange && shownAxis_ == axisBefore && RowCount() > 0) {
    xAxis->setRange(shown);
    FitValueRange(true);
    ShowMarker(false);
    replot(rpQueuedReplot);
  } else {
    ResetView();
  }
}

void ChannelChart::SetAxis(Axis axis) {
  // Returns without resetting when the axis is unchanged, so the user's zoom stays.
  if (axis == wantedAxis_) return;
  wantedAxis_ = axis;
  ShowSeries();
  ResetView();
}

// Lays the rows out along the x axis for the series as it stands.
void ChannelChart::ShowSeries() {
  const int rows = RowCount();
  // Times count only if the vector covers every row and some row has a finite one. With three rows
  // and times {NaN, t, NaN}, the time axis can be shown.
  hasTimes_ = series_.times && series_.times->size() >= static_cast<std::size_t>(rows) && AnyTime(1, rows);
  shownAxis_ = wantedAxis_ == Axis::ReceptionTime && HasTimes() ? Axis::ReceptionTime : Axis::RecordNumber;
  if (shownAxis_ == Axis::ReceptionTime) {
    points_.ByTime(rows, series_.value, series_.times);
    ShowTimeTicker();
  } else {
    points_.ByRecord(rows, series_.value);
    ShowRowTicker();
  }
  yAxis->setLabel(ValueLabel());
  emptyText_->setVisible(rows == 0);
}

bool ChannelChart::AnyTime(int first, int last) const {
  for (int row = first; row <= last; ++row) {
    // Rows start at 1 and times at index 0. The caller makes sure times is set and covers `last`.
    if (std::isfinite((*series_.times)[static_cast<std::size_t>(row - 1)])) return true;
  }
  return false;
}

void ChannelChart::ShowTimeTicker() {
  timeTicker_->setDateTimeFormat(TimeFormat());
  xAxis->setTicker(timeTicker_);
}

QString ChannelChart::TimeFormat() const {
  // Records spanning more than a day show date and minute on two lines.
  if (points_.KeyOf(points_.Size() - 1) - points_.KeyOf(0) > kSecondsPerDay) return QStringLiteral("yyyy-MM-dd\nhh:mm");
  // Ticks less than a second apart would read alike without their milliseconds.
  return xAxis->range().size() < kSecondsWithoutMilliseconds ? QStringLiteral("hh:mm:ss.zzz")
                                                              : QStringLiteral("hh:mm:ss");
}

void ChannelChart::ShowRowTicker() {
  const int rows = RowCount();
  // By record number the axis counts records; else (no record has a time) the rows' own labels show.
  const RowText label = wantedAxis_ == Axis::RecordNumber
                            ? RowText([](int row) { return QString::fromStdString(FormatWholeNumber(row)); })
                            : series_.label;
  rowTicker_->SetRows(rows, label);
  // Labels of one kind are about as wide as each other: the first, the
  // middle and the last row stand for all.
  const QFontMetrics metrics(xAxis->tickLabelFont());
  int widestLabel = 0;
  // For 120 rows this measures rows 1, 60 and 120. With no rows the middle is 0, every row is
  // skipped and the width is just kLabelGap.
  for (const int row : {1, (rows + 1) / 2, rows}) {
    if (row >= 1 && label) widestLabel = std::max(widestLabel, metrics.horizontalAdvance(label(row)));
  }
  rowTicker_->SetLabelWidth(widestLabel + kLabelGap);
  xAxis->setTicker(rowTicker_);
}

void ChannelChart::AppendRows(int count) {
  if (count <= 0) return;
  const int before = RowCount();
  // Asked before the rows grow: a view that reached the old last row follows the new ones.
  const bool showedAll = ShowsAllRows();
  const Axis axisBefore = shownAxis_;
  series_.rows += count;
  // When the points cannot simply be extended, the whole series is laid out again; that may also
  // switch the axis.
  if (!AppendPoints(before)) ShowSeries();
  if (showedAll || shownAxis_ != axisBefore) {
    ResetView();
    return;
  }
  ShowMarker(false);
  replot(rpQueuedReplot);
}

bool ChannelChart::AppendPoints(int before) {
  const int rows = RowCount();
  // With no points before, there is nothing to extend.
  if (before == 0) return false;
  const bool timesCover = series_.times && series_.times->size() >= static_cast<std::size_t>(rows);
  if (shownAxis_ == Axis::RecordNumber) {
    // The first row with a time turns the axis to reception times, where they are wanted.
    const bool newTimes = timesCover && AnyTime(before + 1, rows);
    // The time axis is wanted but shown by record. If the new rows bring the first time, or the
    // times no longer cover every row, a full layout must decide the axis again.
    if (wantedAxis_ == Axis::ReceptionTime && series_.times && (!timesCover || newTimes)) return false;
    hasTimes_ = hasTimes_ || newTimes;
    points_.Append(rows);
    // More rows may mean wider labels, so the ticker is measured again.
    ShowRowTicker();
  } else {
    // Rows without cover in the times vector, or points ChartRows declines to append, need a full
    // layout.
    if (!timesCover || !points_.Append(rows)) return false;
    ShowTimeTicker();
  }
  return true;
}

bool ChannelChart::ShowsAllRows() const {
  // An empty chart counts as showing everything, so the first appended rows reset the view.
  if (points_.Size() == 0) return true;
  const QCPRange shown = xAxis->range();
  return shown.lower <= points_.KeyOf(0) && shown.upper >= points_.KeyOf(points_.Size() - 1);
}

bool ChannelChart::DrawsEachPoint() const { return line_->DrawsEachPoint(); }

bool ChannelChart::Unitless() const { return series_.unit.isEmpty() || series_.unit == u"-"; }

QString ChannelChart::ValueLabel() const {
  const QString name = series_.name.trimmed();
  // Name "Temp" with unit "C" gives "Temp (C)". An empty name with unit "V" gives "V". "Count"
  // with unit "-" gives "Count".
  if (name.isEmpty()) return Unitless() ? QString() : series_.unit;
  return Unitless() ? name : QStringLiteral("%1 (%2)").arg(name, series_.unit);
}

double ChannelChart::Value(int row) const {
  // Rows out of range read 0 without calling the series.
  return row >= 1 && row <= RowCount() ? series_.value(row) : 0.0;
}

QString ChannelChart::RowLabel(int row) const {
  return row >= 1 && row <= RowCount() && series_.label ? series_.label(row) : QString();
}

double ChannelChart::KeyOf(int row) const {
  if (row < 1 || row > RowCount()) return kNoKey;
  if (shownAxis_ == Axis::RecordNumber) return row;
  // May be NaN: a row without a time has no point on the time axis.
  return (*series_.times)[row - 1];
}

void ChannelChart::SetMarkedRow(int row) {
  row = row >= 1 && row <= RowCount() ? row : 0;
  const bool moved = row != markedRow_;
  markedRow_ = row;
  const double key = KeyOf(markedRow_);
  const QCPRange shown = xAxis->range();
  // The view moves only when the marked row changed and its point lies off-screen; it is centred
  // on the point and keeps its width. A view of 100..200 marking key 350 becomes 300..400.
  if (moved && std::isfinite(key) && !shown.contains(key)) {
    // The view follows the record: a full redraw, but only when it must move.
    xAxis->setRange(key - shown.size() / 2, key + shown.size() / 2);
    ShowMarker(false);
    replot(rpQueuedReplot);
    return;
  }
  // Otherwise only the marker layer is redrawn.
  ShowMarker(true);
}

void ChannelChart::ShowMarker(bool replotNow) {
  const double key = KeyOf(markedRow_);
  // Row 0, or a row without a time on the time axis, has no key, and the marker is hidden.
  const bool visible = std::isfinite(key);
  markerLine_->setVisible(visible);
  markerPoint_->setVisible(visible);
  if (visible) {
    // The two points only give the direction: the straight line runs vertically through `key`
    // across the whole plot.
    markerLine_->point1->setCoords(key, 0);
    markerLine_->point2->setCoords(key, 1);
    markerPoint_->position->setCoords(key, Value(markedRow_));
  }
  if (replotNow) layer(QStringLiteral("marker"))->replot();
}

void ChannelChart::SetEmptyText(const QString& text) {
  emptyText_->setText(text);
  replot(rpQueuedReplot);
}

// Returns the text only while it shows, which is while the chart has no rows.
QString ChannelChart::EmptyText() const { return emptyText_->visible() ? emptyText_->text() : QString(); }

void ChannelChart::ResetView() {
  if (RowCount() == 0) {
    // An empty chart keeps a one-unit span around 1 rather than a zero-width range.
    xAxis->setRange(0.5, 1.5);
  } else if (shownAxis_ == Axis::ReceptionTime) {
    const double first = points_.KeyOf(0);
    const double last = points_.KeyOf(points_.Size() - 1);
    // 2% of the span on each side: times 1000..1600 give 988..1612. A single time gets 30 s on
    // each side.
    const double margin = last > first ? (last - first) * 0.02 : 30.0;
    xAxis->setRange(first - margin, last + margin);
  } else {
    // Half a unit beyond each end keeps the first and last points inside the plot.
    xAxis->setRange(0.5, RowCount() + 0.5);
  }
  FitValueRange(false);
  ShowMarker(false);
  replot(rpQueuedReplot);
}

void ChannelChart::FitValueRange(bool visibleOnly) {
  bool found = false;
  QCPRange values;
  // Tries only the values inside the x range first, then all values. With no finite value at all
  // the y range falls back to 0..1.
  if (visibleOnly) values = line_->getValueRange(found, QCP::sdBoth, xAxis->range());
  if (!found) values = line_->getValueRange(found);
  if (!found) {
    yAxis->setRange(0, 1);
    return;
  }
  const double margin =
      values.upper > values.lower ? values.size() * 0.08 : std::max(1.0, std::fabs(values.lower) * 0.1);
  yAxis->setRange(values.lower - margin, values.upper + margin);
}

int ChannelChart::RowAt(QPoint pos) const {
  if (RowCount() == 0 || !axisRect()->rect().contains(pos)) return 0;
  // Points within reach horizontally; the nearest one wins.
  const double a = xAxis->pixelToCoord(pos.x() - kPointReach);
  const double b = xAxis->pixelToCoord(pos.x() + kPointReach);
  // Sorted because pixelToCoord runs backwards on a reversed axis.
  const double left = std::min(a, b);
  const double right = std::max(a, b);
  int nearest = 0;
  // Half a pixel over the reach, so a point exactly kPointReach pixels away (straight-line
  // distance) still counts.
  double nearestDistance = kPointReach + 0.5;
  const auto consider = [&](int row) {
    const double dx = xAxis->coordToPixel(KeyOf(row)) - pos.x();
    const double dy = yAxis->coordToPixel(Value(row)) - pos.y();
    const double distance = std::hypot(dx, dy);
    if (distance < nearestDistance) {
      nearest = row;
      nearestDistance = distance;
    }
  };
  // Only points whose keys fall within the horizontal reach are measured, however many rows there
  // are.
  for (int point = points_.FirstFrom(left), end = points_.FirstAfter(right); point < end; ++point) {
    consider(points_.RowOf(point));
  }
  return nearest;
}

QString ChannelChart::PointText(int row) const {
  if (row < 1 || row > RowCount()) return {};
  const QString when = series_.when ? series_.when(row) : QString();
  // The value uses the decimal mark set by SetDecimalMark; a unit is appended unless the channel
  // is unitless.
  QString value = QString::fromStdString(FormatTwoDecimals(Value(row), decimalMark_.toStdString()));
  if (!Unitless()) value += u' ' + series_.unit;
  return QStringLiteral("Record %1\n%2\n%3").arg(QString::fromStdString(FormatWholeNumber(row)), when, value);
}

bool ChannelChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = RowAt(help->pos());
    // Away from any point the widget's own tooltip shows. Returning true marks the event handled.
    QToolTip::showText(help->globalPos(), row ? PointText(row) : toolTip(), this);
    return true;
  }
  return QCustomPlot::event(event);
}

void ChannelChart::changeEvent(QEvent* event) {
  QCustomPlot::changeEvent(event);
  // Runs after the base class so the new font() is already in place.
  if (event->type() == QEvent::FontChange) UpdateTickFonts();
}

// The axes' texts follow the chart's font (which follows the layout's scale).
void ChannelChart::UpdateTickFonts() {
  QFont tickFont = font();
  // pointSizeF() is not positive for a font sized in pixels, which is then used at full size.
  if (tickFont.pointSizeF() > 0) tickFont.setPointSizeF(tickFont.pointSizeF() * kTickFontRatio);
  xAxis->setTickLabelFont(tickFont);
  yAxis->setTickLabelFont(tickFont);
  yAxis->setLabelFont(tickFont);
  emptyText_->setFont(font());
  replot(rpQueuedReplot);
}

void ChannelChart::mousePressEvent(QMouseEvent* event) {
  pressPosition_ = event->pos();
  // A new press cancels any leftover double-click state.
  releaseEndsDoubleClick_ = false;
  QCustomPlot::mousePressEvent(event);
}

void ChannelChart::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  if (releaseEndsDoubleClick_) {  // the second click of a double click is no click of its own
    releaseEndsDoubleClick_ = false;
    return;
  }
  // A release farther than the drag distance from its press ended a pan, not a click.
  const bool isClick = (event->pos() - pressPosition_).manhattanLength() < QApplication::startDragDistance();
  if (event->button() != Qt::LeftButton || !isClick) return;
  if (const int row = RowAt(event->pos())) {
    clickedRow_ = row;
    // The click is held back until the double-click interval passes; mouseDoubleClickEvent can
    // still cancel it.
    clickTimer_.start(QApplication::doubleClickInterval());
  }
}

void ChannelChart::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  // Stops a pending single click and marks the coming release as the end of this double click.
  clickTimer_.stop();
  releaseEndsDoubleClick_ = true;
  ResetView();
}

void ChannelChart::dragEnterEvent(QDragEnterEvent* event) {
  // Accepting only drags that carry a local file keeps the drop cursor off for anything else.
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ChannelChart::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ChannelChart::dropEvent(QDropEvent* event) {
  const QByteArrayList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  // Accepted only with at least one local file; non-local URLs in the same drop are left out of
  // `paths`.
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

}  // namespace kvt::ui
