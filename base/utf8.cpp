/*
 * Checks and repairs UTF-8. Utf8SequenceLength measures one well-formed character at an index or
 * returns 0, and IsUtf8 walks a text with it. Utf8OrLatin1 keeps valid text as it is; otherwise it
 * re-encodes every byte as a Latin-1 character through AppendLatin1.
 */
#include "base/utf8.h"

#include <array>
#include <cstdint>

namespace kvt {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  // Lead bytes C0 and C1 could only start overlong forms, and F5 to FF would pass U+10FFFF, so the
  // else branch refuses them along with lone continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  // A character cut off by the text's end counts as invalid.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  constexpr std::array<std::uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), UTF-16 surrogates and code points
  // above U+10FFFF.
  if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendLatin1(std::string& out, unsigned char b) {
  if (b < 0x80) {
    out += static_cast<char>(b);
    return;
  }
  // A byte from 0x80 to 0xFF becomes two bytes: 0xE9 gives C3 A9.
  out += static_cast<char>(0xC0 | (b >> 6));
  out += static_cast<char>(0x80 | (b & 0x3F));
}

std::string Utf8OrLatin1(std::string_view bytes) {
  // The choice is for the whole text: one bad byte sends even its valid multi-byte characters
  // through Latin-1.
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char ch : bytes) AppendLatin1(text, static_cast<unsigned char>(ch));
  return text;
}

}  // namespace kvt
