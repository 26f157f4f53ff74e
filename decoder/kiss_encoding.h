#pragma once
// Writing KISS frames: what the program records into a log goes out in the
// same form as our own logs hold it.

#include <cstdint>
#include <span>
#include <vector>

namespace kvt {

// FEND, the body with every FEND and FESC escaped (FESC TFEND, FESC TFESC), FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> body);

// The timestamp frame some modems (gr-satellites) send before a frame: KISS
// command 9, then the reception time as eight bytes, a big-endian count of
// milliseconds since 1970-01-01 UTC.
void AppendBinaryTimestampFrame(std::vector<std::uint8_t>& out, std::int64_t unixMilliseconds);

}  // namespace kvt
