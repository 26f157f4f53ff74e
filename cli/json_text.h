#pragma once
// JSON string literals for the --json output.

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
void AppendJsonString(std::string& out, std::string_view text, TextBytes bytes);

}  // namespace kvt::cli
