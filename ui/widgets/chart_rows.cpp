#include "ui/widgets/chart_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kvt::ui {
namespace {

// The line breaks where reception paused: a gap this many times the usual
// spacing of records, and at least this long.
constexpr double kGapFactor = 10.0;
constexpr double kShortestGapSeconds = 60.0;
constexpr std::size_t kSpacingSamples = 4096;

// Point p of `points` points for a key: p where its key is p + 1.
int ClampedPoint(double point, int points) {
  if (!(point > 0)) return 0;
  return point >= points ? points : static_cast<int>(point);
}

}  // namespace

void ChartRows::Reset(RowValue value, Times times) {
  value_ = std::move(value);
  times_ = std::move(times);
  rows_ = 0;
  size_ = 0;
  inOrder_ = true;
  order_.clear();
  order_.shrink_to_fit();
  gapSeconds_ = std::numeric_limits<double>::infinity();
  blocks_.clear();
  blocks_.shrink_to_fit();  // an empty chart keeps no room
  firstKeys_.clear();
  firstKeys_.shrink_to_fit();
}

void ChartRows::ByRecord(int rows, RowValue value) {
  Reset(std::move(value), nullptr);
  rows_ = rows;
  size_ = rows;
  Summarize(0);
}

void ChartRows::ByTime(int rows, RowValue value, Times times) {
  Reset(std::move(value), std::move(times));
  rows_ = rows;
  // Logs come in time order: the rows themselves are the points unless a
  // row has no time or the clock went back.
  double previous = -std::numeric_limits<double>::infinity();
  for (int row = 1; row <= rows && inOrder_; ++row) {
    const double time = TimeOfRow(row);
    inOrder_ = std::isfinite(time) && time >= previous;
    previous = time;
  }
  if (inOrder_) {
    size_ = rows;
  } else {
    for (int row = 1; row <= rows; ++row) {
      if (std::isfinite(TimeOfRow(row))) order_.push_back(row);
    }
    const auto earlier = [this](int a, int b) { return TimeOfRow(a) < TimeOfRow(b); };
    if (!std::is_sorted(order_.begin(), order_.end(), earlier)) std::stable_sort(order_.begin(), order_.end(), earlier);
    size_ = static_cast<int>(order_.size());
  }
  // The usual time between two records: the median of a sample of the spacings.
  std::vector<double> spacings;
  const int stride = std::max(1, static_cast<int>(static_cast<std::size_t>(size_) / kSpacingSamples));
  for (int point = stride; point < size_; point += stride) spacings.push_back(KeyOf(point) - KeyOf(point - 1));
  double usual = 0.0;
  if (!spacings.empty()) {
    auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
    std::nth_element(spacings.begin(), middle, spacings.end());
    usual = *middle;
  }
  gapSeconds_ = std::max(kShortestGapSeconds, kGapFactor * usual);
  Summarize(0);
}

bool ChartRows::Append(int rows) {
  if (rows <= rows_) return true;
  const int before = size_;
  if (!ByTimes()) {
    rows_ = rows;
    size_ = rows;
    Summarize(before);
    return true;
  }
  if (times_->size() < static_cast<std::size_t>(rows)) return false;
  double previous = size_ > 0 ? KeyOf(size_ - 1) : -std::numeric_limits<double>::infinity();
  bool allTimed = true;
  for (int row = rows_ + 1; row <= rows; ++row) {
    const double time = TimeOfRow(row);
    if (!std::isfinite(time)) {
      allTimed = false;
      continue;
    }
    if (time < previous) return false;  // the clock went back: the rows must be sorted anew
    previous = time;
  }
  if (inOrder_ && !allTimed) {
    // From here on the points name their rows.
    inOrder_ = false;
    order_.resize(static_cast<std::size_t>(size_));
    std::iota(order_.begin(), order_.end(), 1);
  }
  if (inOrder_) {
    size_ = rows;
  } else {
    for (int row = rows_ + 1; row <= rows; ++row) {
      if (std::isfinite(TimeOfRow(row))) order_.push_back(row);
    }
    size_ = static_cast<int>(order_.size());
  }
  rows_ = rows;
  Summarize(before);
  return true;
}

void ChartRows::SetValues(RowValue value) {
  value_ = std::move(value);
  Summarize(0);
}

double ChartRows::KeyOf(int point) const { return ByTimes() ? TimeOfRow(RowOf(point)) : point + 1.0; }

bool ChartRows::BreaksBefore(int point) const {
  return point > 0 && point < size_ && KeyOf(point) - KeyOf(point - 1) > gapSeconds_;
}

int ChartRows::FirstFrom(double key) const {
  if (!ByTimes()) return ClampedPoint(std::ceil(key) - 1.0, size_);
  return FirstReaching([key](double at) { return at >= key; });
}

int ChartRows::FirstAfter(double key) const {
  if (!ByTimes()) return ClampedPoint(std::floor(key), size_);
  return FirstReaching([key](double at) { return at > key; });
}

template <typename Reached>
int ChartRows::FirstReaching(Reached reached) const {
  // The blocks' first keys narrow the search to one block: a few cache
  // lines read instead of a search through all the times.
  const auto block = static_cast<int>(
      std::partition_point(firstKeys_.begin(), firstKeys_.end(), [&](double key) { return !reached(key); }) -
      firstKeys_.begin());
  if (block == 0) return 0;
  int low = (block - 1) * kBlock + 1;
  int high = std::min(size_, block * kBlock);
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (reached(KeyOf(middle))) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

ChartRows::Span ChartRows::ValueSpan(int first, int last) const {
  double least = std::numeric_limits<double>::infinity();
  double greatest = -least;
  double sum = 0;
  int point = first;
  while (point < last) {
    if (point % kBlock == 0 && point + kBlock <= last) {
      const Block& block = blocks_[static_cast<std::size_t>(point / kBlock)];
      least = std::min(least, block.least);
      greatest = std::max(greatest, block.greatest);
      sum += block.sum;
      point += kBlock;
    } else {
      const double value = ValueOf(point++);
      least = std::min(least, value);
      greatest = std::max(greatest, value);
      sum += value;
    }
  }
  return {least, greatest, sum / (last - first)};
}

void ChartRows::Summarize(int from) {
  const int firstBlock = from / kBlock;
  blocks_.resize(static_cast<std::size_t>((size_ + kBlock - 1) / kBlock));
  firstKeys_.resize(blocks_.size());
  for (int block = firstBlock; block < static_cast<int>(blocks_.size()); ++block) {
    Block summary{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0};
    for (int point = block * kBlock, end = std::min(size_, point + kBlock); point < end; ++point) {
      const double value = ValueOf(point);
      summary.least = std::min(summary.least, value);
      summary.greatest = std::max(summary.greatest, value);
      summary.sum += value;
    }
    blocks_[static_cast<std::size_t>(block)] = summary;
    firstKeys_[static_cast<std::size_t>(block)] = KeyOf(block * kBlock);
  }
}

}  // namespace kvt::ui
