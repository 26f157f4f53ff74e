/*
 * Reads per-channel alarm limits from text made of [channel.N] sections holding red and yellow,
 * low and high keys. It also classifies a value against those limits, checking red before yellow
 * and low before high. Parsing stops at the first bad line with a message that names its line
 * number; the limits read up to that line are returned.
 */
#include "archive/limits.h"

#include <charconv>
#include <cstdlib>

namespace kvt {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  // Once `first` is found, find_last_not_of finds a character too, so the length never underflows.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The member pointer lets one table tie each key name to the ChannelLimits field it sets.
struct LimitKey {
  std::string_view name;
  std::optional<double> ChannelLimits::*field;
};
constexpr LimitKey kKeys[] = {{"red_low", &ChannelLimits::redLow},
                              {"yellow_low", &ChannelLimits::yellowLow},
                              {"yellow_high", &ChannelLimits::yellowHigh},
                              {"red_high", &ChannelLimits::redHigh}};

}  // namespace

std::optional<LimitCrossing> CheckLimits(const ChannelLimits& limits, double value) {
  // Because red is checked first, redLow 10, yellowLow 11 and value 9 give Red with limit 10, not
  // Yellow.
  if (limits.redLow && value < *limits.redLow) return LimitCrossing{LimitLevel::Red, *limits.redLow};
  if (limits.redHigh && value > *limits.redHigh) return LimitCrossing{LimitLevel::Red, *limits.redHigh};
  if (limits.yellowLow && value < *limits.yellowLow) return LimitCrossing{LimitLevel::Yellow, *limits.yellowLow};
  if (limits.yellowHigh && value > *limits.yellowHigh) return LimitCrossing{LimitLevel::Yellow, *limits.yellowHigh};
  return std::nullopt;
}

Limits ParseLimits(std::string_view text, std::string& error) {
  Limits limits;
  ChannelLimits* section = nullptr;
  int number = 0;
  while (!text.empty()) {
    // Lines are split at LF only; Trim then removes a CR before it, so CRLF text reads the same.
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // `number` counts blank and comment lines too, so each message matches the file's own line
    // numbers.
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A header without a closing ']' gives an empty name, which fails the check below.
      const std::string_view name = line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : std::string_view();
      section = nullptr;
      // Takes exactly "channel." plus one digit from 1 to kChannelCount; "channel.1" is index 0,
      // and "channel.10" fails the length check.
      if (name.starts_with("channel.") && name.size() == 9 && name[8] >= '1' && name[8] <= '0' + kChannelCount) {
        section = &limits[name[8] - '1'];
        continue;
      }
      error = where + "a section is [channel.1] to [channel.7]";
      return limits;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = where + "expected KEY = VALUE";
      return limits;
    }
    if (!section) {
      error = where + "a limit belongs in a section [channel.N]";
      return limits;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    const LimitKey* known = nullptr;
    for (const LimitKey& candidate : kKeys) {
      if (candidate.name == key) known = &candidate;
    }
    if (!known) {
      error = where + "unknown key '" + std::string(key) + "' (red_low, yellow_low, yellow_high, red_high)";
      return limits;
    }
    double number_value = 0.0;
    // from_chars ignores the locale and wants the whole value, so "1,5", "1.5V" and a leading '+'
    // are refused.
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number_value);
    if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
      error = where + "'" + std::string(value) + "' is no number (use a decimal point)";
      return limits;
    }
    // A repeated key, or a repeated section, simply overwrites the earlier value.
    section->*(known->field) = number_value;
  }
  return limits;
}

std::string DefaultLimitsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/zevorin-kvt/limits.ini";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/zevorin-kvt/limits.ini";
  return {};
}

}  // namespace kvt
