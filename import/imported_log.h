#pragma once
// The log an import writes: the frames as our station would have recorded
// them, into a file that did not exist before.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/io_failure.h"
#include "import/export_line.h"

namespace kvt {

// For each frame in turn, its timestamp frame and its data frame
// (AppendReceivedFrame): the bytes of our own logs.
std::vector<std::uint8_t> ImportedLogBytes(std::span<const ExportFrame> frames);

// Writes `bytes` as a new file at `path`. Nothing at `path` is ever replaced
// or followed, a symbolic link included: then the failure is EEXIST. The
// bytes go into a temporary file beside it ("<path>.tmp-XXXXXX"), which takes
// the name only once it is complete and on disk, so no half-written file ever
// carries the name. The failure names `path`.
std::optional<IoFailure> WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace kvt
