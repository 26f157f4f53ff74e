#pragma once
// The least any program must do with the bytes of a log and its reports:
// the yardsticks the load is measured against.

#include <cstdint>
#include <string>

namespace kvt::bench {

// Writes `text` to `path` in one piece (stdio hands it to the system in one write).
void WritePlain(const std::string& path, const std::string& text);
// Writes `text` to `path` a line at a time through stdio's buffer, as a
// program that makes its lines one by one writes them.
void WriteByLines(const std::string& path, const std::string& text);

// The whole file as text.
std::string ReadWhole(const std::string& path);

}  // namespace kvt::bench
