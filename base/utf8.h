#pragma once
// UTF-8 checks for texts that come from outside: settings files, file
// names, timestamp texts of logs.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt {

// Length of the well-formed UTF-8 sequence starting at text[i] (1 for ASCII),
// or 0 when none starts there. No overlong forms, surrogates or values above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

bool IsUtf8(std::string_view text);

// The text as UTF-8: kept when it is valid UTF-8, else each byte read as Latin-1.
std::string Utf8OrLatin1(std::string_view bytes);

// One byte as the Latin-1 character it stands for, in UTF-8.
void AppendLatin1(std::string& out, unsigned char b);

}  // namespace kvt
