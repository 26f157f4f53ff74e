#pragma once
// The text our receiving station writes into a timestamp frame.

#include <cstdint>
#include <string>

namespace kvt::logmaker {

// "[RX] 2008-03-29 14:22:31.250 UTC" for a time in milliseconds since
// 1970-01-01 UTC. Laid out so that characters 6..28 are the date and time to
// the millisecond, 6..33 add the time zone and 17..24 are HH:MM:SS.
std::string ReceptionText(std::int64_t unixMilliseconds);

}  // namespace kvt::logmaker
