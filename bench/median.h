#pragma once
// The median of a benchmark's timings: the figure each benchmark quotes.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kvt::bench {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace kvt::bench
