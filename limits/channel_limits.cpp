#include "limits/channel_limits.h"

namespace kvt {

std::optional<LimitCrossing> CheckLimits(const ChannelLimits& limits, double value) {
  if (limits.redLow && value < *limits.redLow) return LimitCrossing{LimitLevel::Red, *limits.redLow};
  if (limits.redHigh && value > *limits.redHigh) return LimitCrossing{LimitLevel::Red, *limits.redHigh};
  if (limits.yellowLow && value < *limits.yellowLow) return LimitCrossing{LimitLevel::Yellow, *limits.yellowLow};
  if (limits.yellowHigh && value > *limits.yellowHigh) return LimitCrossing{LimitLevel::Yellow, *limits.yellowHigh};
  return std::nullopt;
}

}  // namespace kvt
