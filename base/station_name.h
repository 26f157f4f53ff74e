#pragma once
// A station's name as the archive and the servers keep it. Names come from
// outside (a comment, an export's observer, a database's answer) and may be
// anything: a name is one short line of UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt {

// The longest name kept, in bytes; call signs and SatNOGS observer names
// ("SONIKS: Station_22-KO04hr") are a fraction of it.
inline constexpr std::size_t kStationNameBytes = 100;

// The name as kept: UTF-8 (bytes that are none read as Latin-1), control
// characters as spaces, no space at either end, cut to kStationNameBytes
// where a character ends.
std::string StationName(std::string_view raw);

}  // namespace kvt
