#pragma once
// Text without blanks at either end: the one trim that every reader of
// settings, element sets, limits and server answers uses, each naming the
// characters its format counts as blank.

#include <string_view>

namespace kvt {

inline constexpr std::string_view kSpaces = " ";
inline constexpr std::string_view kBlanks = " \t\r";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

inline std::string_view Trim(std::string_view text, std::string_view blanks = kBlanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace kvt
