#pragma once
// The least any program must do with the bytes of a log and its reports:
// the yardsticks the loading pass is measured against.

#include <cstdint>
#include <string>

namespace kvt::bench {

// Writes `text` to `path` through a plain buffered stream.
void WritePlain(const std::string& path, const std::string& text);

// The whole file as text.
std::string ReadWhole(const std::string& path);

}  // namespace kvt::bench
