#pragma once
// When a recording began, as its file name tells it: a SatNOGS observation's
// audio is named "satnogs_1234567_2024-03-09T07-05-03.ogg" (UTC).

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt {

// In milliseconds since 1970; `path` may hold folders. Nothing for any other name.
std::optional<std::int64_t> SatnogsRecordingStart(std::string_view path);

}  // namespace kvt
