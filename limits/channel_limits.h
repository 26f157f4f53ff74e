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

enum class LimitLevel { Yellow, Red };

// A value beyond a limit: the worse level it crossed and that limit.
struct LimitCrossing {
  LimitLevel level = LimitLevel::Yellow;
  double limit = 0.0;
};

// Below a low or above a high limit, red before yellow.
std::optional<LimitCrossing> CheckLimits(const ChannelLimits& limits, double value);

}  // namespace kvt
