#pragma once
// The mission window's trend charts: the chosen channels stacked, one above
// the other, over one shared time axis (UTC dates and times).
//
// The charts read what they show from the archive for the range shown and
// the width in pixels: when the range holds more records than pixels, each
// channel shows its min–max band with the mean line (the archive's sums,
// one per pixel); else the records themselves. Every zoom or pan step reads
// the range again. Limits show as bands: yellow beyond a yellow limit, red
// beyond a red one.
//
// As the main chart: the wheel zooms the time axis, dragging pans it, a
// double click shows the whole mission again. While the whole mission
// shows, records that come extend it; a range the user chose stays.

#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <qcustomplot.h>

#include "archive/archive_store.h"
#include "archive/bucket_stats.h"
#include "limits/channel_limits.h"

namespace kvt::ui {

class DottedGrid;
class PixelBand;

// One record's status bytes, for the status bit timeline.
struct StatusSample {
  std::int64_t timeMs = 0;
  std::uint16_t bits = 0;  // status 1 (low byte) in bits 0–7, status 2 in bits 8–15
};

class TrendCharts : public QCustomPlot {
  Q_OBJECT

 public:
  // Status bits are read record by record, so only for ranges of at most this many records.
  static constexpr std::uint64_t kStatusRecordLimit = 20'000;

  explicit TrendCharts(QWidget* parent = nullptr);

  // The archive to read (not owned; null: none) and the whole mission's
  // span in ms; the view is kept or, when it showed the whole mission,
  // widened to the new span. Reloads.
  void SetArchive(ArchiveStore* store, std::optional<TimeRange> mission);
  void SetLimits(const Limits& limits);

  // Channels (0–6) from top to bottom; the time range shown stays.
  void SetChannels(std::vector<int> channels);
  const std::vector<int>& Channels() const { return channels_; }

  // Whether the status bits are wanted (read for the status timeline).
  void SetStatusWanted(bool wanted);

  // The whole mission, following it as it grows.
  void ShowAll();
  // A range (seconds since 1970 UTC) the user chose; it stays as records come.
  void ShowRange(double fromSeconds, double toSeconds);
  bool ShowsAll() const { return showsAll_; }
  QCPRange ShownRange() const { return range_; }

  // Reads the range shown from the archive now and redraws.
  void Reload();

  bool ShowsRecords() const { return exact_; }
  // Points (records or sums) read for the range shown.
  int LoadedCount() const { return static_cast<int>(keys_.size()); }
  // What the read said when it went wrong; empty otherwise.
  const QString& LoadError() const { return loadError_; }

  // Status samples of the range shown, and why there are none when the range holds too many.
  const std::vector<StatusSample>& StatusSamples() const { return status_; }
  const QString& StatusMessage() const { return statusMessage_; }

  // Where the time axis lies, in the widget's x pixels (for the timeline below).
  int PlotLeft() const;
  int PlotWidth() const;
  // Keeps at least this much room left of the charts (the timeline's labels).
  void SetMinimumLeftMargin(int pixels);

  // The chart of `channel` (index into Channels()); null when none.
  QCPAxisRect* ChartOf(int index) const;
  // What resting at `pos` shows: time, value with unit, stations; empty off the points.
  QString HoverText(QPoint pos) const;
  // How often the stations of a pixel were read for hovering (for tests).
  int StationLookups() const { return stationLookups_; }

  // "+10V Battery Bus (V)"; a channel without a unit by its name.
  static QString ChannelLabel(int channel);

 signals:
  // The range shown changed (the user zoomed or panned, or the whole mission shows).
  void RangeShown(double fromSeconds, double toSeconds, bool all);
  // A read finished: the status samples are new.
  void Loaded();

 protected:
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The layers are drawn here, straight onto the widget, not into a buffer at the replot (PaintEventBuffer).
  void paintEvent(QPaintEvent* event) override;
  void updateLayout() override;
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void FitAxisLabels();
  // A replot's layers draw nothing into the buffer: hidden from where it would start drawing until the paint event.
  void HideLayersUntilPainted();
  void ShowLayers();

  struct Chart {
    int channel = 0;
    QCPAxisRect* rect = nullptr;
    QCPGraph* mean = nullptr;  // the mean line, or the records' values
    PixelBand* band = nullptr;  // zoomed out: each pixel's min to max
    DottedGrid* timeGrid = nullptr;
    DottedGrid* valueGrid = nullptr;
    std::vector<QCPItemRect*> bands;
  };

  // Hovering: the point near the mouse, its text, the stations of a pixel read once the mouse rests there.
  struct HoveredPoint {
    const Chart* chart = nullptr;
    int index = -1;  // into keys_
  };
  HoveredPoint PointAt(QPoint pos) const;
  QString PointText(const HoveredPoint& point) const;
  bool StationsKnown(int index) const;
  void LookUpStations(int index) const;
  void ShowHover(QPoint pos, bool resting);

  // Reads the range shown and fills the charts, without redrawing them.
  void Read();
  void BuildCharts();
  void AddLimitBands(Chart& chart);
  void PlaceLimitBands(Chart& chart);
  void FillCharts();
  void ApplyRange(const QCPRange& range);
  void ShowTimeFormat();
  void OnUserRange(const QCPRange& range);
  QCPRange WholeRange() const;
  int PixelWidth() const;
  int NearestIndex(double key) const;

  ArchiveStore* store_ = nullptr;
  std::optional<TimeRange> mission_;
  Limits limits_{};
  std::vector<int> channels_;
  std::vector<Chart> charts_;
  QCPTextElement* emptyText_ = nullptr;
  QCPMarginGroup* margins_ = nullptr;
  QSharedPointer<QCPAxisTickerDateTime> timeTicker_;
  int minimumLeft_ = 0;

  QCPRange range_{0, 1};
  bool showsAll_ = true;
  bool applying_ = false;  // the range is being set by us, not the user
  QTimer reloadTimer_;
  bool stale_ = false;  // the range changed since the last read
  std::vector<QCPLayer*> hiddenLayers_;  // by HideLayersUntilPainted, until the paint event
  bool laidOut_ = false;  // at a paint event, whether the replot that asked for it laid the charts out

  // What was read: records (exact_) or per-pixel sums, their keys in seconds.
  bool exact_ = false;
  std::vector<double> keys_;
  std::vector<double> perRecord_;  // FillCharts': each pixel's 1 / count
  std::vector<BucketStats> sums_;
  std::vector<ArchivedRecord> records_;
  std::vector<StatusSample> status_;
  bool statusWanted_ = false;
  QString statusMessage_;
  QString loadError_;
  QTimer hoverRest_;
  QPoint hoverAt_;
  mutable std::optional<std::pair<int, QString>> pixelStations_;  // the last pixel's, by index into sums_
  mutable int stationLookups_ = 0;
};

}  // namespace kvt::ui
