/*
 * Checks that a channel's four optional limits run in order, parses a limit from text, and
 * classifies a value against the limits.
 */
#include "limits/channel_limits.h"

#include <charconv>
#include <cmath>

namespace kvt {

std::optional<LimitsOutOfOrder> FirstOutOfOrder(const ChannelLimits& limits) {
  // The later field is the outer loop and unset limits are skipped. redLow 5, yellowLow unset,
  // yellowHigh 3 gives {0, 2}.
  for (int high = 1; high < kLimitFieldCount; ++high) {
    for (int low = 0; low < high; ++low) {
      const auto lowValue = limits.*kLimitFields[low].member;
      const auto highValue = limits.*kLimitFields[high].member;
      if (lowValue && highValue && *lowValue > *highValue) return LimitsOutOfOrder{low, high};
    }
  }
  return std::nullopt;
}

std::optional<double> ParseLimitNumber(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan", so isfinite turns them away. A leading space, trailing
  // text or an out-of-range value like "1e400" fails as well.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<LimitCrossing> CheckLimits(const ChannelLimits& limits, double value) {
  // Comparisons are strict, so a value equal to a limit crosses nothing. With yellowHigh 40 and
  // redHigh 50, 55 gives Red 50 and 45 gives Yellow 40.
  if (limits.redLow && value < *limits.redLow) return LimitCrossing{LimitLevel::Red, *limits.redLow};
  if (limits.redHigh && value > *limits.redHigh) return LimitCrossing{LimitLevel::Red, *limits.redHigh};
  if (limits.yellowLow && value < *limits.yellowLow) return LimitCrossing{LimitLevel::Yellow, *limits.yellowLow};
  if (limits.yellowHigh && value > *limits.yellowHigh) return LimitCrossing{LimitLevel::Yellow, *limits.yellowHigh};
  return std::nullopt;
}

}  // namespace kvt
