#pragma once
// The channel chart (`MSChart1`): a table of rows with one data column, drawn
// as a line over the rows with their labels on the x axis.
//
// The window fills it the way it would fill a chart control's data grid: set
// the row count, make a row and the column current, set the current cell's
// value from a number text and the current row's label, then Refresh().
// Beyond that the chart lets the user look around: hovering a point shows its
// label and value, clicking a point asks the window to show that record, the
// mouse wheel zooms the x axis, dragging pans it and a double click shows all
// rows again. Files dropped onto it are passed on as paths.

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

#include <qcustomplot.h>

namespace kvt::ui {

class RowLabelTicker;

class ChannelChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ChannelChart(QWidget* parent = nullptr);

  // Rows 1..rows, each with value 0 and an empty label; 0 empties the chart.
  void SetRowCount(int rows);
  int RowCount() const { return static_cast<int>(values_.size()); }

  // The current cell. Rows and the column count from 1.
  void SetRow(int row) { row_ = row; }
  int Row() const { return row_; }
  void SetColumn(int column) { column_ = column; }
  int Column() const { return column_; }

  // The current cell's value, from a number written with the decimal mark of
  // SetDecimalMark(); text that is no number counts as 0.
  void SetData(const QString& number);
  void SetRowLabel(const QString& label);
  void SetDecimalMark(const QString& mark) { decimalMark_ = mark; }

  double Value(int row) const;
  QString RowLabel(int row) const;

  // Draws the rows as they stand and shows all of them.
  void Refresh();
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
  bool CurrentCellExists() const { return row_ >= 1 && row_ <= RowCount() && column_ == 1; }

  std::vector<double> values_;   // row r at index r - 1
  QVector<QString> labels_;
  int row_ = 1;
  int column_ = 1;
  QString decimalMark_ = QStringLiteral(".");
  QCPGraph* graph_ = nullptr;
  QSharedPointer<RowLabelTicker> ticker_;
  QPoint pressPosition_;
};

}  // namespace kvt::ui
