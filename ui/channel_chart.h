#pragma once
// The channel chart (`MSChart1`): one channel's values over the rows of the
// record table, drawn as a line with the rows' labels on the x axis.
//
// The window hands it a series: the values of rows 1..n and a way to label
// row r, asked only for what is drawn. Beyond that the chart lets the user
// look around: hovering a point shows its label and value, clicking a point
// asks the window to show that record, the mouse wheel zooms the x axis,
// dragging pans it and a double click shows all rows again. Files dropped
// onto it are passed on as paths.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include <qcustomplot.h>

namespace kvt::ui {

class RowLabelTicker;

class ChannelChart : public QCustomPlot {
  Q_OBJECT

 public:
  using RowLabels = std::function<QString(int row)>;

  explicit ChannelChart(QWidget* parent = nullptr);

  // Draws rows 1..values.size() (value of row r at index r - 1) and shows all of them.
  void SetSeries(std::vector<double> values, RowLabels label);
  int RowCount() const { return static_cast<int>(values_.size()); }
  double Value(int row) const;
  QString RowLabel(int row) const;

  // The decimal mark of the values shown when hovering.
  void SetDecimalMark(const QString& mark) { decimalMark_ = mark; }

  // Shows every row and the whole range of values again.
  void ResetView();

  // The row whose point is drawn near `pos` (widget coordinates), or 0.
  int RowAt(QPoint pos) const;
  // What hovering over the point of `row` shows: its label and value.
  QString PointText(int row) const;

 signals:
  // The user clicked the point of `row`.
  void RowClicked(int row);
  // Local files were dropped onto the chart, in the order the drop lists them.
  void FilesDropped(const QStringList& paths);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  std::vector<double> values_;  // row r at index r - 1
  RowLabels label_;
  QString decimalMark_ = QStringLiteral(".");
  QCPGraph* graph_ = nullptr;
  QSharedPointer<RowLabelTicker> ticker_;
  QPoint pressPosition_;
};

}  // namespace kvt::ui
