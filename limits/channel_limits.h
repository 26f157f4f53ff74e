#pragma once
// Red and yellow limits per channel, and what a value beyond one of them is.
// The window marks values by them and `zevorin-kvt-archive check` lists
// them; limits.ini holds them (limits_text.h).

#include <array>
#include <optional>
#include <string_view>

#include "decoder/telemetry_record.h"

namespace kvt {

struct ChannelLimits {
  std::optional<double> redLow;
  std::optional<double> yellowLow;
  std::optional<double> yellowHigh;
  std::optional<double> redHigh;
};
using Limits = std::array<ChannelLimits, kChannelCount>;

// The four limits in the order they must run, red low <= yellow low <=
// yellow high <= red high, with their keys in limits.ini.
struct LimitField {
  std::string_view key;
  std::optional<double> ChannelLimits::*member;
};
inline constexpr int kLimitFieldCount = 4;
inline constexpr std::array<LimitField, kLimitFieldCount> kLimitFields{{{"red_low", &ChannelLimits::redLow},
                                                                         {"yellow_low", &ChannelLimits::yellowLow},
                                                                         {"yellow_high", &ChannelLimits::yellowHigh},
                                                                         {"red_high", &ChannelLimits::redHigh}}};

// Two limits given in the wrong order: `low` should be at most `high`, and is not.
struct LimitsOutOfOrder {
  int low = 0;   // index into kLimitFields
  int high = 0;  // index into kLimitFields, after `low`
};

// The first pair of limits that does not run in order (by the later field,
// then the earlier), or none.
std::optional<LimitsOutOfOrder> FirstOutOfOrder(const ChannelLimits& limits);

// A limit as a number: plain decimal (a point, an exponent), finite; none
// for anything else, "nan" and "inf" included.
std::optional<double> ParseLimitNumber(std::string_view text);

enum class LimitLevel { Yellow, Red };

// A value beyond a limit: the worse level it crossed and that limit.
struct LimitCrossing {
  LimitLevel level = LimitLevel::Yellow;
  double limit = 0.0;
};

// Below a low or above a high limit, red before yellow.
std::optional<LimitCrossing> CheckLimits(const ChannelLimits& limits, double value);

}  // namespace kvt
