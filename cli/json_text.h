#pragma once
// JSON string literals and numbers for the --json output.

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

// A value as a JSON number: at most 10 significant digits, trailing zeros
// dropped (printf's %.10g), so a calibrated value is the short decimal it is
// (12.08, not 12.079999999999998); null for NaN and infinities, which JSON
// has no number for. Every JSON output writes its numbers this way.
std::string JsonNumber(double value);
// The same, written at `out`, which has room for kJsonNumberMaxSize bytes;
// returns the end of what was written.
char* WriteJsonNumber(char* out, double value);
inline constexpr std::size_t kJsonNumberMaxSize = 24;  // "-1.234567891e-308"

}  // namespace kvt::cli
