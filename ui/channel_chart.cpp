/*
 * Draws one channel's series as a QCustomPlot graph over x = 1..n, and turns hover, click and drop
 * events into the chart's signals. SetSeries stores the values and the label callback, rebuilds
 * the graph's points and hands the RowLabelTicker the row count and a label width measured from
 * sample rows. It then calls ResetView, which fits both axes to the data. RowAt maps a widget
 * position back to a row, and the tooltip and click handlers both rely on it. Value and RowLabel
 * give 0 or an empty string for any row outside 1..RowCount().
 */
#include "ui/channel_chart.h"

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

#include "base/number_format.h"
#include "ui/row_label_ticker.h"

namespace kvt::ui {
namespace {

// Rows up to this many are drawn with a dot on each point.
constexpr int kMaxRowsWithDots = 300;
// How near, in pixels, the mouse must be to a point to hover or click it.
constexpr int kPointReach = 6;
// Pixels between two labels of the x axis.
constexpr int kLabelGap = 12;

// Only URLs that name local files are kept. A drop that carries only web links gives an empty
// list, and the drag handlers then refuse it.
QStringList LocalFiles(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile());
  }
  return paths;
}

}  // namespace

ChannelChart::ChannelChart(QWidget* parent) : QCustomPlot(parent) {
  setAcceptDrops(true);
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  // Panning and wheel zoom act only on the x axis, so the y range set by ResetView stays put while
  // the user moves over the rows.
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);

  QFont tickFont = font();
  tickFont.setPointSizeF(7.5);
  xAxis->setTickLabelFont(tickFont);
  yAxis->setTickLabelFont(tickFont);
  xAxis->setSubTicks(false);
  // The ticker is kept as a member so SetSeries can later pass it the rows and the label width;
  // the axis shares ownership through the QSharedPointer.
  ticker_ = QSharedPointer<RowLabelTicker>::create(*xAxis);
  xAxis->setTicker(ticker_);

  graph_ = addGraph();
  graph_->setPen(QPen(QColor(0, 0, 160)));
  graph_->setAdaptiveSampling(true);
  // With no series yet, this sets x to 0.5..1.5 and y to 0..1.
  ResetView();
}

void ChannelChart::SetSeries(std::vector<double> values, RowLabels label) {
  values_ = std::move(values);
  label_ = std::move(label);
  const int rows = RowCount();

  QVector<QCPGraphData> points(rows);
  // Row r is plotted at x = r, so the keys already ascend and set() is told they are sorted.
  for (int row = 1; row <= rows; ++row) points[row - 1] = QCPGraphData(row, values_[static_cast<std::size_t>(row - 1)]);
  graph_->data()->set(points, true);
  graph_->setScatterStyle(rows <= kMaxRowsWithDots ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4)
                                                   : QCPScatterStyle(QCPScatterStyle::ssNone));

  // Labels of one kind are about as wide as each other: the first, the
  // middle and the last row stand for all.
  ticker_->SetRows(rows, label_);
  const QFontMetrics metrics(xAxis->tickLabelFont());
  int widestLabel = 0;
  // For 9 rows the samples are rows 1, 5 and 9. With no rows they are 1, 0 and 0: row 1 passes the
  // test, but RowLabel returns an empty string, so the width comes to just kLabelGap.
  for (const int row : {1, (rows + 1) / 2, rows}) {
    if (row >= 1) widestLabel = std::max(widestLabel, metrics.horizontalAdvance(RowLabel(row)));
  }
  ticker_->SetLabelWidth(widestLabel + kLabelGap);
  ResetView();
}

double ChannelChart::Value(int row) const {
  return row >= 1 && row <= RowCount() ? values_[static_cast<std::size_t>(row - 1)] : 0.0;
}

QString ChannelChart::RowLabel(int row) const {
  return row >= 1 && row <= RowCount() && label_ ? label_(row) : QString();
}

void ChannelChart::ResetView() {
  const int rows = RowCount();
  // Half a row of margin on each side, so 10 rows span 0.5..10.5 and the end points are not drawn
  // on the frame.
  xAxis->setRange(0.5, std::max(rows, 1) + 0.5);
  if (rows == 0) {
    yAxis->setRange(0, 1);
  } else {
    const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
    // A spread of values gets 8% of its span: 20..30 gives a margin of 0.8 and a range of
    // 19.2..30.8. A flat series gets 10% of its value but at least 1: all 50 gives 45..55, and all
    // 0 gives -1..1.
    const double margin = *high > *low ? (*high - *low) * 0.08 : std::max(1.0, std::fabs(*low) * 0.1);
    yAxis->setRange(*low - margin, *high + margin);
  }
  // A queued replot merges with any other replot asked for in the same event-loop pass.
  replot(rpQueuedReplot);
}

int ChannelChart::RowAt(QPoint pos) const {
  if (RowCount() == 0 || !axisRect()->rect().contains(pos)) return 0;
  // Rows whose points lie within reach horizontally; the nearest point wins.
  const double left = xAxis->pixelToCoord(pos.x() - kPointReach);
  const double right = xAxis->pixelToCoord(pos.x() + kPointReach);
  const int first = std::max(1, static_cast<int>(std::ceil(std::min(left, right))));
  const int last = std::min(RowCount(), static_cast<int>(std::floor(std::max(left, right))));
  int nearest = 0;
  // A point counts only if it lies strictly less than 6.5 pixels away, measured as a straight line
  // in pixels.
  double nearestDistance = kPointReach + 0.5;
  for (int row = first; row <= last; ++row) {
    const double dx = xAxis->coordToPixel(row) - pos.x();
    const double dy = yAxis->coordToPixel(Value(row)) - pos.y();
    const double distance = std::hypot(dx, dy);
    if (distance < nearestDistance) {
      nearest = row;
      nearestDistance = distance;
    }
  }
  return nearest;
}

QString ChannelChart::PointText(int row) const {
  if (row < 1 || row > RowCount()) return {};
  // FormatTwoDecimals takes the mark as a std::string, so the QString mark is converted here.
  const std::string mark = decimalMark_.toStdString();
  return RowLabel(row) + QStringLiteral(": ") + QString::fromStdString(FormatTwoDecimals(Value(row), mark));
}

bool ChannelChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = RowAt(help->pos());
    // With no point under the mouse, the widget's own tooltip is shown. Returning true keeps
    // QCustomPlot from handling the event as well.
    QToolTip::showText(help->globalPos(), row ? PointText(row) : toolTip(), this);
    return true;
  }
  return QCustomPlot::event(event);
}

void ChannelChart::mousePressEvent(QMouseEvent* event) {
  // The press position is remembered so the release can tell a click from a drag-pan.
  pressPosition_ = event->pos();
  QCustomPlot::mousePressEvent(event);
}

void ChannelChart::mouseReleaseEvent(QMouseEvent* event) {
  // The base class runs first so a pan ends properly. Only a release within startDragDistance
  // (Manhattan length) of the press counts as a click, so panning never emits RowClicked.
  QCustomPlot::mouseReleaseEvent(event);
  const bool isClick = (event->pos() - pressPosition_).manhattanLength() < QApplication::startDragDistance();
  if (event->button() == Qt::LeftButton && isClick) {
    if (const int row = RowAt(event->pos())) emit RowClicked(row);
  }
}

void ChannelChart::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  // ResetView runs after the base handling, so a double click always ends with every row shown.
  ResetView();
}

void ChannelChart::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only while it carries at least one local file.
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ChannelChart::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ChannelChart::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  // The drop is accepted before the signal is emitted. A drop with no local files is left
  // unaccepted and emits nothing.
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

}  // namespace kvt::ui
