#pragma once
// The mission window's trend charts: the chosen channels stacked, one above
// the other, each under a title line naming it, over one shared time axis
// (UTC dates and times).
//
// The charts read what they show from the archive for the range shown and
// their width in pixels, once per zoom or pan step (TrendData): when the
// range holds more records than pixels, each channel shows its min–max band
// with the mean line (the archive's sums, one per pixel); else the records
// themselves. Limits show as bands: yellow beyond a yellow limit, red beyond
// a red one. The widget draws all of it into an image of its own
// (ChartPicture) and paints that.
//
// As the main chart: the wheel zooms the time axis, dragging pans it, a
// double click shows the whole mission again. While the whole mission
// shows, records that come extend it; a range the user chose stays.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "archive/archive_store.h"
#include "limits/channel_limits.h"
#include "ui/mission/chart_picture.h"
#include "ui/mission/trend_data.h"

namespace kvt::ui {

class TrendCharts : public QWidget {
  Q_OBJECT

 public:
  // Status bits are read record by record, so only for ranges of at most this many records.
  static constexpr std::uint64_t kStatusRecordLimit = TrendData::kStatusRecordLimit;

  explicit TrendCharts(QWidget* parent = nullptr);
  ~TrendCharts() override;

  // The archive to read (not owned; null: none) and the whole mission's
  // span in ms; the view is kept or, when it showed the whole mission,
  // widened to the new span. Reads it again.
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
  // A zoom or pan step to that range, as the wheel or a drag makes one.
  void StepTo(double fromSeconds, double toSeconds);
  bool ShowsAll() const { return showsAll_; }
  QCPRange ShownRange() const { return range_; }

  // Reads the range shown from the archive now, whatever was read before, and redraws.
  void Reload();
  // Reads made so far (one per step that needs one).
  int Reads() const { return data_.Reads(); }
  // Stations read for hovering so far (once per pixel the mouse rests on).
  int StationLookups() const { return data_.StationLookups(); }

  bool ShowsRecords() const { return data_.ShowsRecords(); }
  // Points (records or sums) read for the range shown.
  int LoadedCount() const { return data_.Count(); }
  // What the read said when it went wrong; empty otherwise.
  const QString& LoadError() const { return data_.Error(); }

  // Status samples of the range shown, and why there are none when the range holds too many.
  const std::vector<StatusSample>& StatusSamples() const { return data_.StatusSamples(); }
  const QString& StatusMessage() const { return data_.StatusMessage(); }

  // Where the time axis lies, in the widget's x pixels (for the timeline below).
  int PlotLeft() const;
  int PlotWidth() const;
  // Keeps at least this much room left of the charts (the timeline's labels).
  void SetMinimumLeftMargin(int pixels);

  // What chart `index` (into Channels()) shows, in the widget's pixels:
  // where its values are drawn, its title and where, and each tick's label
  // of its value axis (none without values) and of the time axis under the charts.
  QRect PlotRect(int index) const;
  QString Title(int index) const;
  QRect TitlePlace(int index) const;
  struct AxisTick {
    double at = 0;
    QString label;
    QRect place;
  };
  std::vector<AxisTick> ValueTicks(int index) const;
  std::vector<AxisTick> TimeTicks() const;

  // What hovering at `pos` shows, from what was read: time, value with
  // unit, stations; or a pixel's min, mean, max and count, and its stations
  // once looked up (HoverRestsAt). Empty off the charts or their points.
  QString HoverText(QPoint pos) const;
  // The mouse rests at `pos`: what hovering there shows but was not read (a pixel's stations) is looked up, once.
  void HoverRestsAt(QPoint pos);

  // "+10V Battery Bus (V)"; a channel without a unit by its name.
  static QString ChannelLabel(int channel);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 signals:
  // The range shown changed (the user zoomed or panned, or the whole mission shows).
  void RangeShown(double fromSeconds, double toSeconds, bool all);
  // A read finished: the status samples are new.
  void Loaded();
  // The plots moved or changed width (PlotLeft, PlotWidth).
  void Placed();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The layout in the widget's fonts, made again when they change.
  const ChartLayout& Layout() const;
  QFont TickFont() const;
  // The plots' places for the widget's size and channels; reads again where their width changed.
  void Place();
  // Reads what the range shown over the plots' pixels needs (nothing when that is held) and redraws.
  void Refresh();
  // The axes, labels and texts for what was read; the picture is drawn at the next paint.
  void Compose();
  void ApplyRange(const QCPRange& range);
  QCPRange WholeRange() const;
  // The plots' width in the image's pixels, where the data's columns lie.
  int Columns() const;
  int ChartAt(QPoint pos) const;
  int NearestAt(QPoint pos) const;

  ArchiveStore* store_ = nullptr;
  std::optional<TimeRange> mission_;
  Limits limits_{};
  std::vector<int> channels_;
  int minimumLeft_ = 0;
  bool statusWanted_ = false;

  QCPRange range_{0, 1};
  bool showsAll_ = true;
  TrendData data_;

  mutable std::optional<ChartLayout> layout_;
  ChartScene scene_;
  ChartPicture picture_;
  QImage image_;
  bool drawn_ = false;  // the image shows the scene

  // A drag: where it started and the range then.
  std::optional<QPoint> dragFrom_;
  QCPRange dragRange_;
  QPoint hoverAt_;
  QTimer hoverRest_;
};

}  // namespace kvt::ui
