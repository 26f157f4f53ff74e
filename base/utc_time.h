#pragma once
// Times as text, always UTC, in milliseconds since 1970-01-01: how the
// programs write them (ISO 8601, tables) and read them back (arguments, a
// log's timestamp texts, a database's exports). The calendar arithmetic
// lives here once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// ISO 8601 with milliseconds: "2024-01-01T00:00:05.037Z".
std::string IsoTime(std::int64_t unixMilliseconds);
// The same as tables show it: "2024-01-01 00:00:05.037".
std::string TableTime(std::int64_t unixMilliseconds);

// "YYYY-MM-DD" as milliseconds to that day's midnight; nothing when it is no date.
std::optional<std::int64_t> DateMilliseconds(std::string_view date);
// "HH:MM:SS" and perhaps a fraction of a second (".2", ".25", ".250"; digits
// past the third are ignored) as milliseconds since midnight. What follows is
// not examined.
std::optional<std::int64_t> TimeOfDayMilliseconds(std::string_view time);
// "YYYY-MM-DD HH:MM:SS" with perhaps a fraction, as above, the date and the
// time separated by one of `separators`; what follows is not examined.
std::optional<std::int64_t> DateTimeMilliseconds(std::string_view text, std::string_view separators = " ");

// A time argument "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS"
// (a space may stand for the T); nothing may follow.
std::optional<std::int64_t> ParseTimeArgument(std::string_view text);

}  // namespace kvt
