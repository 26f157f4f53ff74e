#pragma once
// The least any program must do with the bytes of a log and its reports:
// the yardsticks the loading pass is measured against.

#include <cstdint>
#include <string>

namespace kvt::bench {

// Reads the file with read() through a buffer as large as the log reader's
// and counts its FEND bytes.
std::uint64_t CountFends(const std::string& path);

// Writes `text` to `path` through a plain buffered stream.
void WritePlain(const std::string& path, const std::string& text);

// The whole file as text.
std::string ReadWhole(const std::string& path);

}  // namespace kvt::bench
