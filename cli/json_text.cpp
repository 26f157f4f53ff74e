#include "cli/json_text.h"

#include <array>
#include <cstdint>

#include "base/utf8.h"

namespace kvt::cli {
namespace {

// The short escapes JSON has; other control characters become \u00XX.
std::string_view ShortEscape(std::uint8_t b) {
  switch (b) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
  }
}

void AppendUnicodeEscape(std::string& out, std::uint8_t b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

}  // namespace

std::string JsonString(std::string_view text, TextBytes bytes) {
  std::string out;
  AppendJsonString(out, text, bytes);
  return out;
}

void AppendJsonString(std::string& out, std::string_view text, TextBytes bytes) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain printable ASCII, the usual case, goes in as a run.
    std::size_t run = i;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F && text[run] != '"' && text[run] != '\\') ++run;
    out.append(text, i, run - i);
    if (run == text.size()) break;
    i = run;
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (const std::string_view escape = ShortEscape(b); !escape.empty()) {
      out += escape;
    } else if (b < 0x20 || b == 0x7F) {
      AppendUnicodeEscape(out, b);
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (const std::size_t length = bytes == TextBytes::Utf8 ? kvt::Utf8SequenceLength(text, i) : 0; length > 0) {
      out += text.substr(i, length);
      i += length - 1;
    } else {
      kvt::AppendLatin1(out, b);
    }
  }
  out += '"';
}

}  // namespace kvt::cli
