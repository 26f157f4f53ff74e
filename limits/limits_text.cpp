#include "limits/limits_text.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/number_format.h"
#include "base/trim.h"
#include "decoder/channels.h"

namespace kvt {
namespace {

// The channel a section line names, or -1.
int SectionChannel(std::string_view line) {
  if (line.size() != 11 || !line.starts_with("[channel.") || line.back() != ']') return -1;
  const char digit = line[9];
  return digit >= '1' && digit <= '0' + kChannelCount ? digit - '1' : -1;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // some editors write it first
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

// What a line holds, as a message quotes it: short, control characters as '?'.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::string quoted = "'";
  for (const char ch : text.substr(0, kLongest)) quoted += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch;
  return quoted + (text.size() > kLongest ? "...'" : "'");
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
  existing = WithoutByteOrderMark(existing);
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
  text = WithoutByteOrderMark(text);
  Limits limits;
  // The line each limit was given on, 0 for none yet: a key given twice is
  // refused, not taken as the later or the earlier.
  std::array<std::array<int, kLimitFieldCount>, kChannelCount> lineOf{};
  int channel = -1;
  int number = 0;
  // A file with a line that cannot be taken gives no limits at all.
  const auto refuse = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return Limits{};
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || IsComment(line)) continue;
    if (line.front() == '[') {
      const std::string_view name = line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : std::string_view();
      if (!name.starts_with("channel.") || name.size() != 9 || name[8] < '1' || name[8] > '0' + kChannelCount)
        return refuse("a section is [channel.1] to [channel.7]");
      channel = name[8] - '1';
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return refuse("expected KEY = VALUE");
    if (channel < 0) return refuse("a limit belongs in a section [channel.N]");
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view valueText = Trim(line.substr(equals + 1));
    const auto field = std::ranges::find(kLimitFields, key, &LimitField::key);
    if (field == kLimitFields.end()) return refuse("unknown key " + Quoted(key) + " (red_low, yellow_low, yellow_high, red_high)");
    const std::optional<double> value = ParseLimitNumber(valueText);
    if (!value) return refuse(Quoted(valueText) + " is no number (use a decimal point)");
    const auto f = static_cast<std::size_t>(field - kLimitFields.begin());
    const std::string section = "[channel." + std::to_string(channel + 1) + "]";
    if (const int first = lineOf[channel][f])
      return refuse(std::string(field->key) + " of " + section + " is given twice (first on line " + std::to_string(first) + ")");
    limits[channel].*(field->member) = value;
    lineOf[channel][f] = number;
    // The limits ran in order before this one, so a pair out of order holds it.
    if (const auto wrong = FirstOutOfOrder(limits[channel])) {
      const auto given = [&](int which) {
        const std::string line = which == static_cast<int>(f) ? "" : ", line " + std::to_string(lineOf[channel][which]);
        return std::string(kLimitFields[which].key) + " (" + FormatRoundTrip(*(limits[channel].*kLimitFields[which].member)) + line + ")";
      };
      return refuse(section + " " + given(wrong->low) + " is above " + given(wrong->high) +
                    "; the limits run red_low <= yellow_low <= yellow_high <= red_high");
    }
  }
  return limits;
}

}  // namespace kvt
