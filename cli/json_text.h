#pragma once
// JSON string literals for the --json output.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt::cli {

enum class TextBytes {
  Latin1,  // every byte is one character: 0x80..0xFF are U+0080..U+00FF (log texts)
  Utf8,    // UTF-8 passes through; a byte that is not part of valid UTF-8 counts as Latin-1 (paths)
};

// `text` as a quoted JSON string, with quotes, backslashes and control
// characters escaped. The result is always valid UTF-8.
std::string JsonString(std::string_view text, TextBytes bytes);

// The same, written at `out`, which has room for JsonStringMaxSize(text.size())
// bytes; returns the end of what was written.
char* WriteJsonString(char* out, std::string_view text, TextBytes bytes);
constexpr std::size_t JsonStringMaxSize(std::size_t textSize) { return 6 * textSize + 2; }

}  // namespace kvt::cli
