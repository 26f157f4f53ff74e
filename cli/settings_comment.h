#pragma once
// The comment the window keeps in its settings file, read (never written)
// for the CSV table's "Call" column.

#include <string>
#include <string_view>

namespace kvt::cli {

inline constexpr std::string_view kSettingsFileName = "varkvt.ini";

// The first line of the file (up to CR or LF); "" when it cannot be read.
std::string FirstLineOf(const std::string& path);

}  // namespace kvt::cli
