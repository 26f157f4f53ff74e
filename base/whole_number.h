#pragma once
// Whole numbers as the programs' options give them: digits only, no sign.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt {

// The number `text` spells out in [low, high], or nothing (no digits, any
// other character, more than 12 digits, or out of range).
inline std::optional<long> WholeNumber(std::string_view text, long low, long high) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long number = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    number = number * 10 + (ch - '0');
  }
  if (number < low || number > high) return std::nullopt;
  return number;
}

// The signed 64-bit number that is the whole of `text`, as the programs
// write them into their own state (milliseconds, counts).
inline std::optional<std::int64_t> Int64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kvt
