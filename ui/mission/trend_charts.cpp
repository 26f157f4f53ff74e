#include "ui/mission/trend_charts.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

#include "decoder/channels.h"
#include "ui/mission/dotted_grid.h"
#include "ui/mission/paint_event_buffer.h"
#include "ui/mission/pixel_band.h"
#include "ui/mission/shared_time_ticker.h"

namespace kvt::ui {
namespace {

const QColor kMeanColour(0, 70, 170);
// Opaque: blending a translucent band costs more than the rest of a redraw.
const QColor kBandColour(160, 195, 240);
const QColor kYellowBand(255, 200, 0, 70);
const QColor kRedBand(220, 0, 0, 55);

// How long the charts wait after a zoom or pan step before reading again:
// steps of one wheel turn or one drag come closer than this and are read once.
constexpr int kReloadDelayMs = 15;
// How long the mouse rests on a pixel before its stations are read for the tool tip.
constexpr int kHoverRestMs = 200;
constexpr double kTickFontRatio = 0.9;

double Seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

QString TimeText(std::int64_t ms, const QString& format = QStringLiteral("yyyy-MM-dd HH:mm:ss")) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(format);
}

// Decimals enough to tell two raw steps of a channel apart.
int DecimalsOf(int channel) {
  const double step = std::abs(kvt::Channels[channel].Factor);
  if (step >= 1) return 0;
  return std::min(3, static_cast<int>(std::ceil(-std::log10(step))));
}

QString ValueText(int channel, double value) {
  QString text = QLocale().toString(value, 'f', DecimalsOf(channel));
  const QString unit = QString::fromUtf8(kvt::Channels[channel].Unit.data(), static_cast<qsizetype>(kvt::Channels[channel].Unit.size()));
  if (unit != QStringLiteral("-")) text += QLatin1Char(' ') + unit;
  return text;
}

QString NameOf(int channel) {
  return QString::fromUtf8(kvt::Channels[channel].Name.data(), static_cast<qsizetype>(kvt::Channels[channel].Name.size())).trimmed();
}

std::uint16_t StatusBits(const Payload& payload) {
  return static_cast<std::uint16_t>(payload[kStatusLowIndex] | payload[kStatusHighIndex] << 8);
}

QString StationsText(const std::vector<std::string>& stations) {
  QStringList names;
  for (const std::string& station : stations) names << QString::fromStdString(station);
  return names.join(QStringLiteral(", "));
}


}  // namespace

QString TrendCharts::ChannelLabel(int channel) {
  const QString unit = QString::fromUtf8(kvt::Channels[channel].Unit.data(), static_cast<qsizetype>(kvt::Channels[channel].Unit.size()));
  if (unit == QStringLiteral("-")) return NameOf(channel);
  return QStringLiteral("%1 (%2)").arg(NameOf(channel), unit);
}

TrendCharts::TrendCharts(QWidget* parent) : QCustomPlot(parent) {
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  setMouseTracking(true);
  // A zoom or pan step redraws everything: as little per pixel as the picture allows.
  // Nothing smoothed (the lines are a pixel wide, the bands and axes straight), and
  // no buffer of its own for the overlay layer, which the charts leave empty.
  setNotAntialiasedElements(QCP::aeAll);
  setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
  layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
  // So all layers share one buffer, which draws nothing: the layers are drawn
  // at the paint event, onto the widget (paintEvent), which paints every pixel.
  mPaintBuffers.clear();
  mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(new PaintEventBuffer([this] { HideLayersUntilPainted(); })));
  connect(this, &QCustomPlot::afterReplot, this, &TrendCharts::ShowLayers);
  setAttribute(Qt::WA_OpaquePaintEvent);
  QLocale numbers;
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(numbers);
  timeTicker_ = QSharedPointer<SharedTimeTicker>::create();
  timeTicker_->setDateTimeSpec(Qt::UTC);
  margins_ = new QCPMarginGroup(this);
  reloadTimer_.setSingleShot(true);
  reloadTimer_.setInterval(kReloadDelayMs);
  connect(&reloadTimer_, &QTimer::timeout, this, &TrendCharts::Reload);
  hoverRest_.setSingleShot(true);
  hoverRest_.setInterval(kHoverRestMs);
  connect(&hoverRest_, &QTimer::timeout, this, [this] { ShowHover(hoverAt_, true); });
  connect(this, &QCustomPlot::afterLayout, this, &TrendCharts::FitAxisLabels);
  // A zoom or pan step of the user is read just before the redraw it asks for: one read and one drawing a step.
  connect(this, &QCustomPlot::beforeReplot, this, [this] {
    if (stale_) Read();
  });
  BuildCharts();
}

void TrendCharts::SetArchive(ArchiveStore* store, std::optional<TimeRange> mission) {
  store_ = store;
  mission_ = mission;
  if (showsAll_) ApplyRange(WholeRange());
  Reload();
}

void TrendCharts::SetLimits(const Limits& limits) {
  limits_ = limits;
  for (Chart& chart : charts_) {
    for (QCPItemRect* band : chart.bands) removeItem(band);
    chart.bands.clear();
    AddLimitBands(chart);
    PlaceLimitBands(chart);
  }
  replot(rpQueuedReplot);
}

void TrendCharts::SetChannels(std::vector<int> channels) {
  channels_ = std::move(channels);
  BuildCharts();
  ApplyRange(showsAll_ ? WholeRange() : range_);
  Reload();
}

void TrendCharts::SetStatusWanted(bool wanted) {
  if (statusWanted_ == wanted) return;
  statusWanted_ = wanted;
  Reload();
}

void TrendCharts::ShowAll() {
  showsAll_ = true;
  ApplyRange(WholeRange());
  Reload();
}

void TrendCharts::ShowRange(double fromSeconds, double toSeconds) {
  if (!(toSeconds > fromSeconds)) return;
  showsAll_ = false;
  ApplyRange(QCPRange(fromSeconds, toSeconds));
  Reload();
}

QCPRange TrendCharts::WholeRange() const {
  if (!mission_ || !mission_->fromMs || !mission_->toMs) return range_;
  const double from = Seconds(*mission_->fromMs);
  const double to = Seconds(*mission_->toMs);
  const double margin = std::max((to - from) * 0.01, 30.0);
  return QCPRange(from - margin, to + margin);
}

void TrendCharts::ApplyRange(const QCPRange& range) {
  const bool changed = range != range_;
  range_ = range;
  applying_ = true;
  for (Chart& chart : charts_) chart.rect->axis(QCPAxis::atBottom)->setRange(range);
  applying_ = false;
  ShowTimeFormat();
  if (changed) emit RangeShown(range_.lower, range_.upper, showsAll_);
}

void TrendCharts::ShowTimeFormat() {
  // Dates where the range spans days, times where it spans hours.
  const double span = range_.size();
  timeTicker_->setDateTimeFormat(span > 4 * 86400.0 ? QStringLiteral("yyyy-MM-dd")
                                 : span > 3600.0    ? QStringLiteral("yyyy-MM-dd\nHH:mm")
                                                    : QStringLiteral("yyyy-MM-dd\nHH:mm:ss"));
}

void TrendCharts::OnUserRange(const QCPRange& range) {
  if (applying_) return;
  showsAll_ = false;
  ApplyRange(range);
  // Read at the redraw that follows the wheel or the drag; the timer only when none comes.
  stale_ = true;
  reloadTimer_.start();
}

void TrendCharts::SetMinimumLeftMargin(int pixels) {
  minimumLeft_ = pixels;
  for (Chart& chart : charts_) chart.rect->setMinimumMargins(QMargins(minimumLeft_, 6, 12, 6));
  replot(rpQueuedReplot);
}

void TrendCharts::BuildCharts() {
  for (Chart& chart : charts_) {
    delete chart.band;
    delete chart.timeGrid;
    delete chart.valueGrid;
  }
  clearGraphs();
  clearItems();
  plotLayout()->clear();
  charts_.clear();
  emptyText_ = nullptr;
  QFont tickFont = font();
  if (tickFont.pointSizeF() > 0) tickFont.setPointSizeF(tickFont.pointSizeF() * kTickFontRatio);

  if (channels_.empty()) {
    emptyText_ = new QCPTextElement(this, tr("Choose a channel above to see its trend."), font());
    plotLayout()->addElement(0, 0, emptyText_);
    return;
  }
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    Chart chart;
    chart.channel = channels_[i];
    chart.rect = new QCPAxisRect(this);
    plotLayout()->addElement(static_cast<int>(i), 0, chart.rect);
    chart.rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    chart.rect->setMinimumMargins(QMargins(minimumLeft_, 6, 12, 6));
    chart.rect->setRangeDrag(Qt::Horizontal);
    chart.rect->setRangeZoom(Qt::Horizontal);
    QCPAxis* x = chart.rect->axis(QCPAxis::atBottom);
    QCPAxis* y = chart.rect->axis(QCPAxis::atLeft);
    chart.rect->setRangeDragAxes(x, nullptr);
    chart.rect->setRangeZoomAxes(x, nullptr);
    x->setTicker(timeTicker_);
    x->setTickLabelFont(tickFont);
    x->setSubTicks(false);
    const bool bottom = i + 1 == channels_.size();
    x->setTickLabels(bottom);
    if (bottom) x->setLabel(tr("Time (UTC)"));
    x->setLabelFont(tickFont);
    y->setTickLabelFont(tickFont);
    y->setLabelFont(tickFont);
    y->setLabel(ChannelLabel(chart.channel));
    connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &TrendCharts::OnUserRange);
    chart.timeGrid = new DottedGrid(x);
    chart.valueGrid = new DottedGrid(y);

    // The band first, the mean line over it.
    chart.band = new PixelBand(chart.rect, kBandColour, kMeanColour);
    chart.mean = addGraph(x, y);
    chart.mean->setPen(QPen(kMeanColour, 1));  // one pixel: a wider line is stroked as a shape, many times slower
    // Lines a pixel apart: smoothing their edges shows little and costs most of a redraw.
    chart.mean->setAntialiased(false);
    chart.mean->setAntialiasedScatters(false);
    chart.mean->setSelectable(QCP::stNone);
    charts_.push_back(chart);
    AddLimitBands(charts_.back());
  }
}

void TrendCharts::AddLimitBands(Chart& chart) {
  const ChannelLimits& limits = limits_[chart.channel];
  auto band = [&](const QColor& colour) {
    auto* item = new QCPItemRect(this);
    item->setLayer(QStringLiteral("grid"));
    item->setClipAxisRect(chart.rect);
    item->setPen(Qt::NoPen);
    item->setBrush(colour);
    item->setSelectable(false);
    for (QCPItemPosition* position : {item->topLeft, item->bottomRight}) {
      position->setAxisRect(chart.rect);
      position->setAxes(chart.rect->axis(QCPAxis::atBottom), chart.rect->axis(QCPAxis::atLeft));
      position->setTypeX(QCPItemPosition::ptAxisRectRatio);
      position->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    item->topLeft->setCoords(0, 0);
    item->bottomRight->setCoords(1, 0);
    chart.bands.push_back(item);
  };
  // The order PlaceLimitBands expects: red high, yellow high, yellow low, red low (those set).
  if (limits.redHigh) band(kRedBand);
  if (limits.yellowHigh) band(kYellowBand);
  if (limits.yellowLow) band(kYellowBand);
  if (limits.redLow) band(kRedBand);
}

void TrendCharts::PlaceLimitBands(Chart& chart) {
  const ChannelLimits& limits = limits_[chart.channel];
  const QCPRange shown = chart.rect->axis(QCPAxis::atLeft)->range();
  // "Beyond" is drawn a whole axis height past the edge, never at infinity.
  const double top = shown.upper + shown.size();
  const double bottom = shown.lower - shown.size();
  auto clamp = [&](double v) { return std::clamp(v, bottom, top); };
  std::size_t next = 0;
  auto place = [&](double from, double to) {
    QCPItemRect* item = chart.bands[next++];
    item->topLeft->setCoords(0, clamp(std::max(from, to)));
    item->bottomRight->setCoords(1, clamp(std::min(from, to)));
  };
  if (limits.redHigh) place(*limits.redHigh, top);
  if (limits.yellowHigh) place(*limits.yellowHigh, limits.redHigh.value_or(top));
  if (limits.yellowLow) place(*limits.yellowLow, limits.redLow.value_or(bottom));
  if (limits.redLow) place(*limits.redLow, bottom);
}

int TrendCharts::PixelWidth() const {
  const int rectWidth = charts_.empty() ? 0 : charts_.front().rect->width();
  return std::max(rectWidth > 10 ? rectWidth : width() - minimumLeft_ - 40, 16);
}

void TrendCharts::Reload() {
  Read();
  replot(rpQueuedReplot);
}

void TrendCharts::Read() {
  reloadTimer_.stop();
  stale_ = false;
  keys_.clear();
  sums_.clear();
  records_.clear();
  status_.clear();
  statusMessage_.clear();
  loadError_.clear();
  exact_ = false;
  pixelStations_.reset();

  if (store_ && !charts_.empty() && mission_) {
    const TimeRange range{static_cast<std::int64_t>(std::floor(range_.lower * 1000)),
                          static_cast<std::int64_t>(std::ceil(range_.upper * 1000)) + 1};
    const int pixels = PixelWidth();
    // The sums first: their counts add up to the range's records, so no count of its own is read.
    // Where the records fit the pixels, they are read instead.
    std::uint64_t count = 0;
    sums_.reserve(static_cast<std::size_t>(pixels));
    keys_.reserve(static_cast<std::size_t>(pixels));
    std::string error = store_->ForEachSpan(range, pixels, [&](const BucketStats& sums) {
      keys_.push_back(Seconds(sums.firstMs + (sums.lastMs - sums.firstMs) / 2));
      sums_.push_back(sums);
      count += sums.count;
      return true;
    });
    exact_ = error.empty() && count <= static_cast<std::uint64_t>(pixels);
    if (exact_) {
      keys_.clear();
      sums_.clear();
      error = store_->ForEachRecord(range, false, [&](const ArchivedRecord& record) {
        keys_.push_back(Seconds(*record.timeMs));
        records_.push_back(record);
        return true;
      });
    }
    // Status bits live in the records alone: read them where the range is small enough.
    if (error.empty() && statusWanted_) {
      if (exact_) {
        for (const ArchivedRecord& record : records_) {
          status_.push_back({*record.timeMs, StatusBits(record.payload)});
        }
      } else if (count <= kStatusRecordLimit) {
        error = store_->ForEachRecord(range, false, [&](const ArchivedRecord& record) {
          status_.push_back({*record.timeMs, StatusBits(record.payload)});
          return true;
        });
      } else {
        statusMessage_ = tr("Zoom in to see the status bits: %1 records shown, at most %2 are read for them.")
                             .arg(QLocale().toString(static_cast<qulonglong>(count)),
                                  QLocale().toString(static_cast<qulonglong>(kStatusRecordLimit)));
      }
    }
    if (!error.empty()) {
      loadError_ = QString::fromStdString(error);
      keys_.clear();
      sums_.clear();
      records_.clear();
      status_.clear();
    }
  }
  FillCharts();
  emit Loaded();
}

void TrendCharts::FillCharts() {
  // Lines break where records are a pass apart (or, zoomed out, farther than two pixels).
  const double pixelSeconds = range_.size() / PixelWidth();
  const double breakSeconds = std::max(Seconds(kPassGapMs), 2 * pixelSeconds);
  const bool dots = exact_ && static_cast<int>(keys_.size()) * 4 <= PixelWidth();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each pixel's 1 / count, for the means of all charts: a division per pixel, not per pixel and chart.
  perRecord_.clear();
  for (const BucketStats& sums : sums_) perRecord_.push_back(sums.count > 0 ? 1.0 / static_cast<double>(sums.count) : 0.0);

  for (Chart& chart : charts_) {
    const int c = chart.channel;
    QVector<QCPGraphData> mean;
    std::vector<PixelBand::Column> band;
    if (!exact_) band.reserve(keys_.size());
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (i > 0 && keys_[i] - keys_[i - 1] > breakSeconds) {
        const double between = (keys_[i] + keys_[i - 1]) / 2;
        mean.append({between, nan});
      }
      if (exact_) {
        const double value = ChannelValue(c, records_[i].payload[PayloadIndexOf(c)]);
        mean.append({keys_[i], value});
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
      } else {
        const BucketStats& sums = sums_[i];
        const PixelBand::Column column{keys_[i], sums.Min(c), sums.Max(c), sums.Mean(c, perRecord_[i])};
        band.push_back(column);
        lowest = std::min(lowest, column.low);
        highest = std::max(highest, column.high);
      }
    }
    chart.band->SetColumns(std::move(band));
    chart.mean->data()->set(mean, true);
    // Records as dots where there is room; zoomed out a dot per pixel, so a point alone still shows.
    chart.mean->setScatterStyle(dots ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4) : QCPScatterStyle());
    QCPAxis* y = chart.rect->axis(QCPAxis::atLeft);
    if (!(highest >= lowest)) {
      y->setRange(0, 1);
    } else {
      const double margin = highest > lowest ? (highest - lowest) * 0.08 : std::max(std::abs(highest) * 0.05, 1.0);
      y->setRange(lowest - margin, highest + margin);
    }
    PlaceLimitBands(chart);
  }
}

QCPAxisRect* TrendCharts::ChartOf(int index) const {
  return index >= 0 && index < static_cast<int>(charts_.size()) ? charts_[index].rect : nullptr;
}

int TrendCharts::PlotLeft() const { return charts_.empty() ? minimumLeft_ : charts_.front().rect->left(); }
int TrendCharts::PlotWidth() const { return charts_.empty() ? width() - minimumLeft_ : charts_.front().rect->width(); }

int TrendCharts::NearestIndex(double key) const {
  if (keys_.empty()) return -1;
  const auto after = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (after == keys_.end()) return static_cast<int>(keys_.size()) - 1;
  if (after == keys_.begin()) return 0;
  const auto before = after - 1;
  return static_cast<int>((key - *before <= *after - key ? before : after) - keys_.begin());
}

TrendCharts::HoveredPoint TrendCharts::PointAt(QPoint pos) const {
  const Chart* hovered = nullptr;
  for (const Chart& chart : charts_) {
    if (chart.rect->rect().contains(pos)) hovered = &chart;
  }
  if (!hovered) return {};
  QCPAxis* x = hovered->rect->axis(QCPAxis::atBottom);
  const int index = NearestIndex(x->pixelToCoord(pos.x()));
  // Only a point drawn near the mouse counts (within a few pixels of time).
  if (index < 0 || std::abs(x->coordToPixel(keys_[index]) - pos.x()) > 8) return {};
  return {hovered, index};
}

bool TrendCharts::StationsKnown(int index) const {
  return exact_ || (pixelStations_ && pixelStations_->first == index);
}

// A pixel's records name their stations only in the archive: read once per pixel hovered.
void TrendCharts::LookUpStations(int index) const {
  if (StationsKnown(index)) return;
  const BucketStats& sums = sums_[static_cast<std::size_t>(index)];
  std::vector<std::string> stations;
  if (store_) {
    ++stationLookups_;
    store_->StationsIn({sums.firstMs, sums.lastMs + 1}, stations);
  }
  pixelStations_.emplace(index, StationsText(stations));
}

QString TrendCharts::PointText(const HoveredPoint& point) const {
  const int c = point.chart->channel;
  const auto index = static_cast<std::size_t>(point.index);
  if (exact_) {
    const ArchivedRecord& record = records_[index];
    QString text = tr("%1 UTC\n%2: %3")
                       .arg(TimeText(*record.timeMs), NameOf(c),
                            ValueText(c, ChannelValue(c, record.payload[PayloadIndexOf(c)])));
    if (!record.stations.empty()) text += tr("\nheard by %1").arg(StationsText(record.stations));
    return text;
  }
  const BucketStats& sums = sums_[index];
  QString text = tr("%1 to %2 UTC\n%3: min %4, mean %5, max %6\n%7 records")
                     .arg(TimeText(sums.firstMs), TimeText(sums.lastMs), NameOf(c), ValueText(c, sums.Min(c)),
                          ValueText(c, sums.Mean(c)), ValueText(c, sums.Max(c)),
                          QLocale().toString(static_cast<qulonglong>(sums.count)));
  const QString stations = StationsKnown(point.index) ? pixelStations_->second : QStringLiteral("\u2026");
  if (!stations.isEmpty()) text += tr(", heard by %1").arg(stations);
  return text;
}

QString TrendCharts::HoverText(QPoint pos) const {
  const HoveredPoint point = PointAt(pos);
  if (!point.chart) return {};
  LookUpStations(point.index);
  return PointText(point);
}

// The point's values at once; its stations, where they must be read, once the mouse rests on it.
void TrendCharts::ShowHover(QPoint pos, bool resting) {
  const HoveredPoint point = PointAt(pos);
  if (!point.chart) {
    hoverRest_.stop();
    QToolTip::hideText();
    return;
  }
  if (resting) LookUpStations(point.index);
  QToolTip::showText(mapToGlobal(pos), PointText(point), this);
  hoverAt_ = pos;
  if (StationsKnown(point.index)) hoverRest_.stop();
  else hoverRest_.start();
}

void TrendCharts::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  if (event->buttons() != Qt::NoButton) {
    hoverRest_.stop();
    return;
  }
  ShowHover(event->pos(), false);
}

// The tool tip a rest brings: the point's, where the mouse is on one; the charts' help only elsewhere.
bool TrendCharts::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QCustomPlot::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  if (PointAt(help->pos()).chart) ShowHover(help->pos(), true);
  else if (!toolTip().isEmpty()) QToolTip::showText(help->globalPos(), toolTip(), this);
  else QToolTip::hideText();
  return true;
}

void TrendCharts::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  ShowAll();
}

// A value axis' label runs along its chart's height: on a short chart it is
// cut with an ellipsis (the check box above names the channel in full), so
// that it never runs into the chart above or below.
void TrendCharts::FitAxisLabels() {
  for (const Chart& chart : charts_) {
    QCPAxis* y = chart.rect->axis(QCPAxis::atLeft);
    const QString fitted =
        QFontMetrics(y->labelFont()).elidedText(ChannelLabel(chart.channel), Qt::ElideRight, chart.rect->height());
    if (y->label() != fitted) y->setLabel(fitted);
  }
}

void TrendCharts::HideLayersUntilPainted() {
  for (QCPLayer* shown : std::as_const(mLayers)) {
    if (!shown->visible()) continue;
    shown->setVisible(false);
    hiddenLayers_.push_back(shown);
  }
}

void TrendCharts::ShowLayers() {
  for (QCPLayer* hidden : hiddenLayers_) hidden->setVisible(true);
  hiddenLayers_.clear();
}

void TrendCharts::updateLayout() {
  if (!laidOut_) QCustomPlot::updateLayout();
}

void TrendCharts::paintEvent(QPaintEvent*) {
  ShowLayers();
  QCPPainter painter(this);
  if (!painter.isActive()) return;
  painter.fillRect(mViewport, mBackgroundBrush);
  // A replot that asks for this paint has just laid the charts out; any other paint lays them out here.
  laidOut_ = mReplotting;
  draw(&painter);
  laidOut_ = false;
}

void TrendCharts::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  reloadTimer_.start();  // another width: other sums per pixel
}

void TrendCharts::leaveEvent(QEvent* event) {
  QCustomPlot::leaveEvent(event);
  hoverRest_.stop();
  QToolTip::hideText();
}

}  // namespace kvt::ui
