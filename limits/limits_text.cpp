#include "limits/limits_text.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>

#include "base/number_format.h"
#include "decoder/channels.h"

namespace kvt {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The channel a section line names, or -1.
int SectionChannel(std::string_view line) {
  if (line.size() != 11 || !line.starts_with("[channel.") || line.back() != ']') return -1;
  const char digit = line[9];
  return digit >= '1' && digit <= '0' + kChannelCount ? digit - '1' : -1;
}

bool IsComment(std::string_view line) { return !line.empty() && (line.front() == ';' || line.front() == '#'); }

bool HasAny(const ChannelLimits& limits) {
  for (const LimitField& field : kLimitFields) {
    if (limits.*(field.member)) return true;
  }
  return false;
}

std::string KeyLines(const ChannelLimits& limits) {
  std::string text;
  for (const LimitField& field : kLimitFields) {
    if (const auto value = limits.*(field.member)) text += std::string(field.key) + " = " + FormatRoundTrip(*value) + "\n";
  }
  return text;
}

// "; Base Temp (°C)": the channel's name without its padding, and its unit.
std::string NameComment(int channel) {
  std::string_view name = Channels[channel].Name;
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  return "; " + std::string(name) + " (" + std::string(Channels[channel].Unit) + ")\n";
}

}  // namespace

std::string FormatLimits(const Limits& limits, std::string_view existing) {
  std::string error;
  ParseLimits(existing, error);
  if (!error.empty()) existing = {};

  // The old file line by line, its limits left out; each channel's limits go
  // where its first limit was, or else under its section line and the comments right below it.
  std::vector<std::string> lines;
  std::array<std::optional<std::size_t>, kChannelCount> placeOf{};
  std::array<bool, kChannelCount> placed{};
  int section = -1;
  bool underSection = false;  // only comments since the section line
  while (!existing.empty()) {
    const auto end = existing.find('\n');
    const std::string_view raw = existing.substr(0, end);
    existing = end == std::string_view::npos ? std::string_view() : existing.substr(end + 1);
    const std::string_view line = Trim(raw);
    if (line.starts_with('[')) {
      section = SectionChannel(line);
      underSection = section >= 0 && !placeOf[section];
      lines.push_back(std::string(line) + "\n");
      if (underSection) placeOf[section] = lines.size();
      continue;
    }
    if (!line.empty() && !IsComment(line)) {  // a limit
      if (section >= 0 && !placed[section]) {
        placed[section] = true;
        lines.push_back(KeyLines(limits[section]));
      }
      underSection = false;
      continue;
    }
    lines.push_back(std::string(line) + "\n");
    if (line.empty()) underSection = false;
    if (underSection) placeOf[section] = lines.size();
  }
  // Sections that had no limits yet: theirs go in from the last place up, so
  // that the places before stay where they are.
  std::vector<std::pair<std::size_t, int>> inserts;
  for (int c = 0; c < kChannelCount; ++c) {
    if (placeOf[c] && !placed[c]) inserts.emplace_back(*placeOf[c], c);
  }
  std::ranges::sort(inserts, std::greater<>());
  for (const auto& [place, c] : inserts) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place), KeyLines(limits[c]));

  std::string text;
  for (const std::string& line : lines) text += line;
  if (lines.empty()) text = "; Red and yellow limits per channel, in the channel's unit (see the documentation).\n";
  for (int c = 0; c < kChannelCount; ++c) {
    if (placeOf[c] || !HasAny(limits[c])) continue;
    text += "\n[channel." + std::to_string(c + 1) + "]\n" + NameComment(c) + KeyLines(limits[c]);
  }
  return text;
}

Limits ParseLimits(std::string_view text, std::string& error) {
  Limits limits;
  ChannelLimits* section = nullptr;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::string_view name = line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : std::string_view();
      section = nullptr;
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
    const LimitField* known = nullptr;
    for (const LimitField& candidate : kLimitFields) {
      if (candidate.key == key) known = &candidate;
    }
    if (!known) {
      error = where + "unknown key '" + std::string(key) + "' (red_low, yellow_low, yellow_high, red_high)";
      return limits;
    }
    double number_value = 0.0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number_value);
    if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
      error = where + "'" + std::string(value) + "' is no number (use a decimal point)";
      return limits;
    }
    section->*(known->member) = number_value;
  }
  return limits;
}

}  // namespace kvt
