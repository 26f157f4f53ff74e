#pragma once
// The comment kept in the settings file (usually the station's call sign),
// as both programs read it: the first line of the file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

inline constexpr std::string_view kSettingsFileName = "varkvt.ini";

// At most this many bytes of the file are read, so a file without a line end
// (or a link to an endless one) costs no more than this. The window's comment
// box holds as many characters.
inline constexpr std::size_t kMaxCommentBytes = 32767;

// The first line of the settings file at `path`, as UTF-8: the bytes before
// the first CR or LF among its first kMaxCommentBytes bytes (a longer first
// line is cut there, never inside a UTF-8 character). Bytes that are not
// valid UTF-8 are read as Latin-1, so no character is lost. Nothing when the
// file cannot be opened, is no regular file (a FIFO is never waited on), or
// holds no line at all (an empty file; a file of just CR LF holds one empty line).
std::optional<std::string> ReadSettingsComment(const std::string& path);

// The same from the file's first bytes (at most kMaxCommentBytes of them):
// the first line, or nothing for no bytes at all.
std::optional<std::string> SettingsCommentOf(std::string_view firstBytes);

}  // namespace kvt
