#pragma once
// The channel chart (`MSChart1`): one channel's values over the records of
// the table, drawn as a line.
//
// The window hands it a series: the number of rows n, a way to read row
// r's value where the window keeps it (the chart keeps no copy), the unit, a
// way to label row r and to tell its date and time (asked only for what is
// drawn), and, when the records carry timestamps, their reception times.
// A view of more rows than the plot has pixel columns shows their envelope
// (ChannelLine); one of fewer, each row's point. The x axis
// then places the records by reception time, so that gaps in reception
// show, or by record number (SetAxis). A marker shows the record the window
// shows.
//
// The user looks around with the mouse: hovering a point shows its record,
// time and value, clicking a point asks the window to show that record, the
// wheel zooms the x axis, dragging pans it and a double click shows all
// rows again. Files dropped onto the chart are passed on.

#include <QByteArrayList>
#include <QString>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "ui/widgets/chart_rows.h"

namespace kvt::ui {

// The key (reception time or record number) of no point.
inline constexpr double kNoKey = std::numeric_limits<double>::quiet_NaN();

class ChannelLine;
class RowLabelTicker;

class ChannelChart : public QCustomPlot {
  Q_OBJECT

 public:
  using RowText = std::function<QString(int row)>;

  enum class Axis { ReceptionTime, RecordNumber };

  struct Series {
    int rows = 0;
    ChartRows::RowValue value;  // row r's value, exact: what hovering shows
    QString name;  // the channel's, as the window shows it (trailing spaces are dropped here)
    QString unit;
    RowText label;  // the row's label on the record axis
    RowText when;   // the row's date and time, for its tooltip
    // Seconds since 1970 UTC of each row (NaN: none), at least as many as
    // values; null when no record carries a timestamp.
    std::shared_ptr<const std::vector<double>> times;
  };

  // While it lives, the chart is drawn as a picture file shows it: a title
  // (the channel and its unit), a line naming the log and the span of the
  // records shown, a named x axis, and dates on a time axis. The window's
  // look comes back when it ends.
  class ExportView {
   public:
    ExportView(ChannelChart& chart, const QString& logName);
    ~ExportView();
    ExportView(const ExportView&) = delete;
    ExportView& operator=(const ExportView&) = delete;

    // "+10V Battery Bus (V)"
    const QString& Title() const { return title_; }
    // "pass.kss: records 1 to 120, 2008-03-29 14:20:04 to 14:30:04 UTC"
    const QString& Subtitle() const { return subtitle_; }

   private:
    ChannelChart& chart_;
    QString title_;
    QString subtitle_;
    QString timeFormat_;
    QCPLayoutElement* titleElement_ = nullptr;
    QCPLayoutElement* subtitleElement_ = nullptr;
  };

  explicit ChannelChart(QWidget* parent = nullptr);

  // Draws the series. With `keepRange` the x axis keeps the part the user
  // zoomed to (another channel of the same records); else all rows show.
  void SetSeries(Series series, bool keepRange = false);
  // `count` rows came after the last one (a reception adds them as they
  // come): their values, labels and times are the series' own. A view that
  // showed every row shows every row again; one the user zoomed to stays.
  void AppendRows(int count);
  int RowCount() const { return series_.rows; }
  double Value(int row) const;
  QString RowLabel(int row) const;

  // The axis the user wants; reception time is used only when some record has one.
  void SetAxis(Axis axis);
  Axis ShownAxis() const { return shownAxis_; }
  bool HasTimes() const { return hasTimes_; }
  // Where the point of `row` lies on the x axis (a record number or seconds
  // since 1970); NaN when it is not drawn.
  double KeyOf(int row) const;

  // The record the window shows (0: none); when another record is marked
  // outside the part shown, the view moves to it.
  void SetMarkedRow(int row);
  int MarkedRow() const { return markedRow_; }

  // The decimal mark of the values shown when hovering.
  void SetDecimalMark(const QString& mark) { decimalMark_ = mark; }
  // What an empty chart says.
  void SetEmptyText(const QString& text);
  QString EmptyText() const;

  // Shows every row and the whole range of values again.
  void ResetView();

  // The row whose point is drawn near `pos` (widget coordinates), or 0.
  int RowAt(QPoint pos) const;
  // What hovering over the point of `row` shows: record number, date and time, value and unit.
  QString PointText(int row) const;
  // The rows as the x axis places them, for a look at how the line is drawn.
  const ChartRows& Points() const { return points_; }
  // Whether the view is drawn point by point (else as the envelope of the values).
  bool DrawsEachPoint() const;

 signals:
  // The user clicked the point of `row` (and did not go on to double-click).
  void RowClicked(int row);
  // Local files were dropped onto the chart, as the file system's bytes, in the order the drop lists them.
  void FilesDropped(const QByteArrayList& paths);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowSeries();
  // The rows after `before` where they simply follow the points drawn;
  // false where the whole series must be laid out anew.
  bool AppendPoints(int before);
  // Whether some row of first..last has a time.
  bool AnyTime(int first, int last) const;
  void ShowTimeTicker();
  // The time ticks' form for the records and the view: the date where the records span days.
  QString TimeFormat() const;
  void ShowRowTicker();
  bool ShowsAllRows() const;
  void ShowMarker(bool replotNow);
  void FitValueRange(bool visibleOnly);
  void UpdateTickFonts();
  // A channel without a unit ("-") is named by its name alone, and its values stand bare.
  bool Unitless() const;
  // "+10V Battery Bus (V)"; a channel without a unit ("-") by its name alone.
  QString ValueLabel() const;
  // The records drawn within the x axis's range, as the export's subtitle names them.
  QString ShownSpanText() const;

  Series series_;
  ChartRows points_;
  bool hasTimes_ = false;  // some row has a reception time
  Axis wantedAxis_ = Axis::ReceptionTime;
  Axis shownAxis_ = Axis::RecordNumber;
  int markedRow_ = 0;
  QString decimalMark_ = QStringLiteral(".");

  ChannelLine* line_ = nullptr;
  QSharedPointer<RowLabelTicker> rowTicker_;
  QSharedPointer<QCPAxisTickerDateTime> timeTicker_;
  QCPItemStraightLine* markerLine_ = nullptr;
  QCPItemTracer* markerPoint_ = nullptr;
  QCPItemText* emptyText_ = nullptr;

  // A click counts once the time for a double click has passed without one.
  QTimer clickTimer_;
  int clickedRow_ = 0;
  bool releaseEndsDoubleClick_ = false;
  QPoint pressPosition_;
};

}  // namespace kvt::ui
