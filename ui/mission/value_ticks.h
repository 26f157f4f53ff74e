#pragma once
// A value axis that reads at any height: ticks at whole steps of 1, 2, 2.5
// or 5 times a power of ten, as many as the axis' height has room for with
// a few pixels between two labels (a line and a half where it can), and at
// least two: where the values span too little for two, the range
// widens to whole steps.

#include <QString>

#include <vector>

namespace kvt::ui {

struct ValueAxis {
  double lower = 0;
  double upper = 1;
  double step = 1;
  int decimals = 0;  // what the step needs
  std::vector<double> ticks;  // within lower–upper, in order

  bool IsEmpty() const { return ticks.empty(); }
  QString Label(double value) const;
};

// The axis for values from `lowest` to `highest` (a margin is added around
// them), `pixels` high, labels `lineHeight` high; no ticks where not even
// two labels fit.
ValueAxis FitValueAxis(double lowest, double highest, int pixels, int lineHeight);

}  // namespace kvt::ui
