#include "ui/mission/value_ticks.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace kvt::ui {
namespace {

// The steps within a power of ten, and the decimals each needs beyond the power's.
struct Mantissa {
  double value;
  int extraDecimals;
};
constexpr Mantissa kMantissas[] = {{1, 0}, {2, 0}, {2.5, 1}, {5, 0}};

// Room kept around the values, as a share of their spread.
constexpr double kMargin = 0.08;
// Labels this many lines apart read best; closer only where the height asks for it.
constexpr double kRoomyLines = 2.5;

struct ValueStep {
  double size;
  int decimals;
};

// The steps from one too fine for any label to one coarser than the whole range.
std::vector<ValueStep> StepsFor(double from, double to, double pixels, double minimumGap) {
  std::vector<ValueStep> steps;
  const int finest = static_cast<int>(std::floor(std::log10((to - from) / (pixels / minimumGap)))) - 1;
  for (int power = finest; steps.empty() || steps.back().size <= to - from; ++power) {
    for (const Mantissa& mantissa : kMantissas) {
      steps.push_back({mantissa.value * std::pow(10.0, power), std::max(0, -power) + (power <= 0 ? mantissa.extraDecimals : 0)});
    }
  }
  return steps;
}

int TicksWithin(double from, double to, double step) {
  return static_cast<int>(std::floor(to / step) - std::ceil(from / step)) + 1;
}

}  // namespace

QString ValueAxis::Label(double value) const {
  // -0.0 reads as 0.
  if (std::abs(value) < step * 1e-9) value = 0;
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

ValueAxis FitValueAxis(double lowest, double highest, int pixels, int lineHeight) {
  ValueAxis axis;
  if (!std::isfinite(lowest) || !std::isfinite(highest) || highest < lowest || pixels <= 0) return axis;
  const double spread = highest - lowest;
  const double margin = spread > 0 ? spread * kMargin : std::max(std::abs(highest) * 0.05, 1.0);
  axis.lower = lowest - margin;
  axis.upper = highest + margin;
  const double minimumGap = lineHeight + 3;
  if (pixels < minimumGap) return axis;  // no room for two labels: no ticks
  const double pixelsPerValue = pixels / (axis.upper - axis.lower);
  const std::vector<ValueStep> steps = StepsFor(axis.lower, axis.upper, pixels, minimumGap);
  auto take = [&](const ValueStep& step) {
    axis.step = step.size;
    axis.decimals = step.decimals;
    for (double tick = std::ceil(axis.lower / step.size); tick <= std::floor(axis.upper / step.size); ++tick) {
      axis.ticks.push_back(tick * step.size);
    }
    return axis;
  };
  // The finest step whose labels lie roomily apart, where two of its ticks
  // or more fall within the values' range; else the coarsest with two ticks
  // within that still leaves a line between labels.
  const auto roomy = std::find_if(steps.begin(), steps.end(), [&](const ValueStep& step) { return step.size * pixelsPerValue >= kRoomyLines * lineHeight; });
  if (roomy != steps.end() && TicksWithin(axis.lower, axis.upper, roomy->size) >= 2) return take(*roomy);
  for (auto step = std::make_reverse_iterator(roomy); step != steps.rend(); ++step) {
    if (step->size * pixelsPerValue >= minimumGap && TicksWithin(axis.lower, axis.upper, step->size) >= 2) return take(*step);
  }
  // Too low for two ticks within the values' range: the range widened to whole steps, a tick at each end.
  for (const ValueStep& step : steps) {
    const double lower = std::floor(axis.lower / step.size) * step.size;
    const double upper = std::ceil(axis.upper / step.size) * step.size;
    if (pixels / ((upper - lower) / step.size) < minimumGap) continue;
    axis.lower = lower;
    axis.upper = upper;
    return take(step);
  }
  return axis;
}

}  // namespace kvt::ui
