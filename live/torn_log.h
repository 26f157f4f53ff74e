#pragma once
// A log that ends inside a frame: a crash cut it while a frame was being
// written. Frames appended to it would pair their delimiters off one byte
// late and never decode, so before the first append the log is cut back to
// where its torn frame began, and the bytes cut off are kept in a side file
// beside it: "LOG.torn-OFFSET" (OFFSET: where the cut was made), never one
// that exists ("LOG.torn-OFFSET-2", ...). The log's whole frames keep their
// records; nothing is lost.

#include <cstdint>
#include <string>
#include <variant>

#include "base/io_failure.h"

namespace kvt {

// Moves the bytes of the log `fd` (at `logPath`) from `cut` to its end into
// a new side file, then cuts the log at `cut`. The side file's path, or the
// failure; the log is then as it was.
std::variant<std::string, IoFailure> CutTornEnd(int fd, const std::string& logPath, std::uint64_t cut);

}  // namespace kvt
