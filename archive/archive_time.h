#pragma once
// Times as the archive's commands write and read them, always UTC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// ISO 8601 with milliseconds: "2024-01-01T00:00:05.037Z".
std::string IsoTime(std::int64_t unixMilliseconds);
// The same as tables show it: "2024-01-01 00:00:05.037".
std::string TableTime(std::int64_t unixMilliseconds);

// A time argument "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS"
// (UTC; a space may stand for the T), in milliseconds since 1970-01-01.
std::optional<std::int64_t> ParseTimeArgument(std::string_view text);

}  // namespace kvt
