#pragma once
// The rows of the channel chart as points along its x axis, read where the
// window keeps them: a row's value through the series' reader, its
// reception time from the shared times. Nothing of a row is copied. What
// drawing needs fast is kept beside: the least and greatest value, the sum
// of the values and the first key of each block of points, so that a view of millions of rows is
// drawn in a few thousand steps, and, only where the times are not simply the rows in
// order (a row without a time, a clock that went back), the rows in time order.
//
// Point p (0-based) lies at key KeyOf(p): a record number, or seconds
// since 1970 on the time axis, ascending with p.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace kvt::ui {

class ChartRows {
 public:
  using RowValue = std::function<double(int row)>;
  using Times = std::shared_ptr<const std::vector<double>>;

  // Rows 1..rows by record number: point p is row p + 1.
  void ByRecord(int rows, RowValue value);
  // The rows of 1..rows that have a time (not NaN), in the order of their
  // times; `times` holds at least `rows` entries. A pause in reception much
  // longer than the usual spacing of the rows breaks the line.
  void ByTime(int rows, RowValue value, Times times);
  // Rows up to `rows` came after the last one. False (and nothing changed)
  // where they do not simply follow the points there are: a time earlier than the last.
  bool Append(int rows);
  // The same rows with other values (another channel).
  void SetValues(RowValue value);

  bool ByTimes() const { return times_ != nullptr; }
  int Size() const { return size_; }
  int RowOf(int point) const { return inOrder_ ? point + 1 : order_[static_cast<std::size_t>(point)]; }
  double KeyOf(int point) const;
  double ValueOf(int point) const { return value_(RowOf(point)); }
  // The line breaks between point - 1 and point: reception paused there.
  bool BreaksBefore(int point) const;
  double GapSeconds() const { return gapSeconds_; }

  // The first point whose key is at least `key`, or Size().
  int FirstFrom(double key) const;
  // The first point whose key is greater than `key`, or Size().
  int FirstAfter(double key) const;
  // What points first..last - 1 (first < last) add up to.
  struct Span {
    double least;
    double greatest;
    double mean;
  };
  Span ValueSpan(int first, int last) const;

 private:
  static constexpr int kBlock = 64;  // points per block of the summary

  void Reset(RowValue value, Times times);
  // Adds points up to size_ to the summary.
  void Summarize(int from);
  // The first point whose key `reached`, or Size(); `reached` turns from false to true along the points.
  template <typename Reached>
  int FirstReaching(Reached reached) const;
  double TimeOfRow(int row) const { return (*times_)[static_cast<std::size_t>(row - 1)]; }

  RowValue value_;
  Times times_;
  int rows_ = 0;  // rows looked at: the points and the rows without a time
  int size_ = 0;  // points
  // While every row has its time and they ascend, point p is row p + 1;
  // else order_ names each point's row.
  bool inOrder_ = true;
  std::vector<int> order_;
  double gapSeconds_ = std::numeric_limits<double>::infinity();
  struct Block {
    double least;
    double greatest;
    double sum;
  };
  std::vector<Block> blocks_;       // of each block of points
  std::vector<double> firstKeys_;  // the key of each block's first point
};

}  // namespace kvt::ui
