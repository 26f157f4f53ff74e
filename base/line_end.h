#pragma once
// Every line of the files the program writes ends with CR LF.

#include <string_view>

namespace kvt {

inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace kvt
