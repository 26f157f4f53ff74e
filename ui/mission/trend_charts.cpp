/*
 * Stacks one chart per chosen channel over a shared time axis in three stages: Place lays out the
 * plots and emits Placed, Refresh reads data_ for range_ over Columns() image pixels and emits
 * Loaded, and Compose builds scene_ and marks the image stale. paintEvent redraws image_ through
 * picture_ only while drawn_ is false. The wheel, drags and a double click all end in StepTo or
 * ShowAll, and hovering reads from data_, with station lookups waiting for a 300 ms rest.
 */
#include "ui/mission/trend_charts.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "decoder/channels.h"
#include "ui/mission/channel_text.h"

namespace kvt::ui {
namespace {

constexpr double kTickFontRatio = 0.9;
// One notch in keeps 85% of the range; a notch out raises 0.85 to a negative power, which widens
// the range by about 1.18.
constexpr double kWheelZoom = 0.85;  // the range's share left after a wheel notch in
constexpr int kHoverReach = 8;       // pixels from a point that hovering still finds it
constexpr int kHoverRestMs = 300;    // the mouse still this long: it rests

double Seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

}  // namespace

QString TrendCharts::ChannelLabel(int channel) { return kvt::ui::ChannelLabel(channel); }

TrendCharts::TrendCharts(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the image covers every pixel
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  hoverRest_.setSingleShot(true);
  hoverRest_.setInterval(kHoverRestMs);
  // Fires once the mouse has rested 300 ms, since mouseMoveEvent restarts it on every move:
  // stations are looked up, then the fuller text shows at the last hover point.
  connect(&hoverRest_, &QTimer::timeout, this, [this] {
    HoverRestsAt(hoverAt_);
    const QString text = HoverText(hoverAt_);
    if (!text.isEmpty()) QToolTip::showText(mapToGlobal(hoverAt_), text, this);  // a leave stops the timer
  });
  // Places the plots before the first paint, so Columns() and the plot accessors already have
  // values.
  Place();
}

TrendCharts::~TrendCharts() = default;

void TrendCharts::SetArchive(ArchiveStore* store, std::optional<TimeRange> mission) {
  store_ = store;
  mission_ = mission;
  // As in Reload, forgetting what was read lets the following Refresh read from the new archive.
  data_.Forget();
  if (showsAll_) ApplyRange(WholeRange());
  Refresh();
}

void TrendCharts::SetLimits(const Limits& limits) {
  limits_ = limits;
  Compose();
}

void TrendCharts::SetChannels(std::vector<int> channels) {
  channels_ = std::move(channels);
  if (showsAll_) ApplyRange(WholeRange());
  updateGeometry();  // another minimum height
  Place();
}

void TrendCharts::SetStatusWanted(bool wanted) {
  if (statusWanted_ == wanted) return;
  statusWanted_ = wanted;
  Refresh();
}

void TrendCharts::ShowAll() {
  showsAll_ = true;
  ApplyRange(WholeRange());
  Refresh();
}

void TrendCharts::ShowRange(double fromSeconds, double toSeconds) { StepTo(fromSeconds, toSeconds); }

void TrendCharts::StepTo(double fromSeconds, double toSeconds) {
  if (!(toSeconds > fromSeconds)) return;
  showsAll_ = false;
  ApplyRange(QCPRange(fromSeconds, toSeconds));
  Refresh();
}

void TrendCharts::Reload() {
  data_.Forget();
  Refresh();
}

QCPRange TrendCharts::WholeRange() const {
  // Without both ends of the mission, the current range stands.
  if (!mission_ || !mission_->fromMs || !mission_->toMs) return range_;
  const double from = Seconds(*mission_->fromMs);
  const double to = Seconds(*mission_->toMs);
  // The margin is 1% of the span but at least 30 s: a mission of 0–1000 s shows −30 to 1030, and
  // one of 0–10000 s shows −100 to 10100.
  const double margin = std::max((to - from) * 0.01, 30.0);
  return QCPRange(from - margin, to + margin);
}

void TrendCharts::ApplyRange(const QCPRange& range) {
  // RangeShown fires only on a real change; ApplyRange reads nothing, so every caller refreshes
  // after it.
  const bool changed = range != range_;
  range_ = range;
  if (changed) emit RangeShown(range_.lower, range_.upper, showsAll_);
}

void TrendCharts::SetMinimumLeftMargin(int pixels) {
  minimumLeft_ = pixels;
  Place();
}

QFont TrendCharts::TickFont() const {
  QFont tickFont = font();
  if (tickFont.pointSizeF() > 0) tickFont.setPointSizeF(tickFont.pointSizeF() * kTickFontRatio);
  return tickFont;
}

const ChartLayout& TrendCharts::Layout() const {
  if (!layout_) layout_.emplace(QFontMetrics(font(), this), QFontMetrics(TickFont(), this));
  return *layout_;
}

int TrendCharts::Columns() const {
  if (scene_.places.charts.empty()) return 0;
  const QRect& plot = scene_.places.charts.front().plot;
  const double ratio = devicePixelRatioF();
  // Both edges are rounded in device pixels before subtracting, so plots meet on whole pixels:
  // left 10 and width 101 at ratio 1.5 give 167 − 15 = 152 columns.
  return static_cast<int>(std::lround((plot.left() + plot.width()) * ratio)) - static_cast<int>(std::lround(plot.left() * ratio));
}

void TrendCharts::Place() {
  const ChartLayout& layout = Layout();
  // Room for the widest value label a chart's channel can have, so that the plots stay put as values change.
  int labels = 0;
  for (const int c : channels_) {
    for (const int raw : {0, 255}) {
      // A bound on the widest label: the value at raw 0 or 255, half again plus one, negated to
      // count a minus sign, and formatted with two more decimals than the channel uses.
      const double widest = -(std::abs(ChannelValue(c, static_cast<std::uint8_t>(raw))) * 1.5 + 1);
      labels = std::max(labels, layout.TextWidth(QLocale().toString(widest, 'f', ChannelDecimals(c) + 2)));
    }
  }
  // The left margin is the caller's minimum or the widest label plus 10, whichever is more.
  scene_.places = layout.Place(size(), static_cast<int>(channels_.size()), std::max(minimumLeft_, labels + 10));
  emit Placed();
  Refresh();
}

void TrendCharts::Refresh() {
  // Without a store, a mission, a channel or a plot width, Read is given a null store.
  const bool readable = store_ && mission_ && !channels_.empty() && Columns() > 0;
  data_.Read(readable ? store_ : nullptr, GridOver(range_.lower, range_.upper, Columns(), statusWanted_));
  Compose();
  emit Loaded();
}

void TrendCharts::Compose() {
  const ChartLayout& layout = Layout();
  const ColumnGrid& grid = data_.Grid();
  scene_.from = Seconds(grid.fromMs);
  scene_.to = Seconds(grid.EndMs());
  scene_.charts.clear();
  scene_.titles.clear();
  scene_.valueLabels.clear();
  scene_.timeTicks.clear();
  scene_.timeLabels.clear();
  if (!scene_.places.charts.empty() && mission_) {
    scene_.timeTicks = layout.TimeTicksFor(scene_.places.charts.front().plot, scene_.from, scene_.to);
    scene_.timeLabels = layout.TimeLabels(scene_.places, scene_.from, scene_.to, scene_.timeTicks, rect());
  }
  for (std::size_t i = 0; i < channels_.size() && i < scene_.places.charts.size(); ++i) {
    const int c = channels_[i];
    const ChartPlace& place = scene_.places.charts[i];
    ChartContent chart{c, ChannelLabel(c), {}, limits_[c]};
    // With nothing read, chart.axis keeps its default and the value labels are made from that.
    if (!data_.IsEmpty()) {
      const auto [lowest, highest] = data_.Extremes(c);
      chart.axis = layout.ValueAxisFor(place.plot, lowest, highest);
    }
    scene_.titles.push_back(layout.Title(place, chart.title));
    scene_.valueLabels.push_back(layout.ValueLabels(place.plot, chart.axis));
    scene_.charts.push_back(std::move(chart));
  }
  scene_.timeName = tr("Time (UTC)");
  // A read error comes first, then a missing mission, then an empty range.
  scene_.noValues = !data_.Error().isEmpty() ? tr("The archive cannot be read: %1").arg(data_.Error())
                    : !mission_            ? tr("No records yet: the archive fills as logs are opened or received.")
                                           : tr("No records in this range");
  scene_.noCharts = tr("Choose a channel above to see its trend.");
  // The next paint draws the picture again.
  drawn_ = false;
  update();
}

void TrendCharts::paintEvent(QPaintEvent*) {
  const double ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
  // A new size or pixel ratio needs a new backing image, drawn from scratch.
  if (image_.size() != pixels || image_.devicePixelRatio() != ratio) {
    image_ = QImage(pixels, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    // Texts at the widget's own sizes.
    image_.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    image_.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    drawn_ = false;
  }
  // Moved to a screen of another pixel ratio: read for its pixels after this paint (never within it).
  if (!channels_.empty() && Columns() > 0 && data_.Grid().columns != Columns()) {
    QMetaObject::invokeMethod(this, &TrendCharts::Place, Qt::QueuedConnection);
  }
  if (!drawn_) {
    picture_.Draw(image_, scene_, data_, font(), TickFont(), palette().color(QPalette::WindowText));
    drawn_ = true;
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), image_);
}

void TrendCharts::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void TrendCharts::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A font change alters the layout and sizes, so everything is placed again; a palette change
  // only needs the image redrawn.
  if (event->type() == QEvent::FontChange) {
    layout_.reset();
    updateGeometry();
    Place();
  } else if (event->type() == QEvent::PaletteChange) {
    drawn_ = false;
    update();
  }
}

QSize TrendCharts::minimumSizeHint() const {
  // At least four date labels wide, and as tall as the layout needs for the channels.
  return {Layout().TextWidth(QStringLiteral("2026-12-01")) * 4, Layout().MinimumHeight(static_cast<int>(channels_.size()))};
}

QSize TrendCharts::sizeHint() const { return {600, std::max(400, minimumSizeHint().height())}; }

// With no plot placed yet, the minimum margin gives the left edge and the rest of the widget's
// width gives the width.
int TrendCharts::PlotLeft() const { return scene_.places.charts.empty() ? minimumLeft_ : scene_.places.charts.front().plot.left(); }

int TrendCharts::PlotWidth() const {
  return scene_.places.charts.empty() ? width() - minimumLeft_ : scene_.places.charts.front().plot.width();
}

QRect TrendCharts::PlotRect(int index) const {
  return index >= 0 && index < static_cast<int>(scene_.places.charts.size()) ? scene_.places.charts[static_cast<std::size_t>(index)].plot : QRect();
}

QString TrendCharts::Title(int index) const {
  return index >= 0 && index < static_cast<int>(scene_.titles.size()) ? scene_.titles[static_cast<std::size_t>(index)].text : QString();
}

QRect TrendCharts::TitlePlace(int index) const {
  return index >= 0 && index < static_cast<int>(scene_.titles.size()) ? scene_.titles[static_cast<std::size_t>(index)].place : QRect();
}

std::vector<TrendCharts::AxisTick> TrendCharts::ValueTicks(int index) const {
  std::vector<AxisTick> ticks;
  if (index < 0 || index >= static_cast<int>(scene_.valueLabels.size())) return ticks;
  for (const PlacedText& label : scene_.valueLabels[static_cast<std::size_t>(index)]) ticks.push_back({label.at, label.text, label.place});
  return ticks;
}

std::vector<TrendCharts::AxisTick> TrendCharts::TimeTicks() const {
  std::vector<AxisTick> ticks;
  for (const PlacedText& label : scene_.timeLabels) ticks.push_back({label.at, label.text, label.place});
  return ticks;
}

int TrendCharts::ChartAt(QPoint pos) const {
  for (std::size_t i = 0; i < scene_.places.charts.size(); ++i) {
    if (scene_.places.charts[i].plot.contains(pos)) return static_cast<int>(i);
  }
  return -1;
}

int TrendCharts::NearestAt(QPoint pos) const {
  if (ChartAt(pos) < 0) return -1;
  const double ratio = devicePixelRatioF();
  // The pixel's centre relative to the plot, in image pixels: x 110 with plot left 10 at ratio 2
  // gives column 201; the 8-pixel reach scales the same way.
  const double column = (pos.x() + 0.5 - PlotLeft()) * ratio;
  return data_.NearestAt(column, kHoverReach * ratio);
}

QString TrendCharts::HoverText(QPoint pos) const {
  const int chart = ChartAt(pos);
  if (chart < 0) return {};
  return data_.HoverText(NearestAt(pos), channels_[static_cast<std::size_t>(chart)]);
}

void TrendCharts::HoverRestsAt(QPoint pos) { data_.LookUpStations(store_, NearestAt(pos)); }

// The tool tip a rest brings: the point's where the mouse is on one, its
// stations looked up; the charts' help only where no point is.
bool TrendCharts::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  HoverRestsAt(help->pos());
  const QString text = HoverText(help->pos());
  // A point's text comes first and the widget's own tool tip second; with neither, any tip shown
  // is hidden. The event counts as handled either way.
  if (!text.isEmpty()) {
    QToolTip::showText(help->globalPos(), text, this);
  } else if (!toolTip().isEmpty()) {
    QToolTip::showText(help->globalPos(), toolTip(), this);
  } else {
    QToolTip::hideText();
  }
  return true;
}

void TrendCharts::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 units per wheel notch; a purely horizontal wheel gives 0 here.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0 || PlotWidth() <= 0) return;
  const double factor = std::pow(kWheelZoom, notches);
  // The time under the mouse stays where it is.
  const double at = range_.lower + (event->position().x() - PlotLeft()) / PlotWidth() * range_.size();
  StepTo(at - (at - range_.lower) * factor, at + (range_.upper - at) * factor);
  event->accept();
}

void TrendCharts::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Every move is measured from this press and this range, so a drag does not build up rounding.
  dragFrom_ = event->position().toPoint();
  dragRange_ = range_;
  hoverRest_.stop();
  QToolTip::hideText();
}

void TrendCharts::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (dragFrom_ && (event->buttons() & Qt::LeftButton) && PlotWidth() > 0) {
    // Dragging right shows earlier times: over 100 s and 200 px, a 50 px drag moves the range back
    // 25 s.
    const double shift = (pos.x() - dragFrom_->x()) * dragRange_.size() / PlotWidth();
    StepTo(dragRange_.lower - shift, dragRange_.upper - shift);
    return;
  }
  // Hovering: what was read tells at once; what was not is looked up once the mouse rests.
  hoverAt_ = pos;
  const QString text = HoverText(pos);
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(event->globalPosition().toPoint(), text, this);
  // Each move restarts the rest timer, so it fires only once the mouse stops.
  hoverRest_.start();
}

void TrendCharts::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_.reset();
}

void TrendCharts::mouseDoubleClickEvent(QMouseEvent*) { ShowAll(); }

void TrendCharts::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hoverRest_.stop();
  QToolTip::hideText();
}

}  // namespace kvt::ui
