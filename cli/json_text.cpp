#include "cli/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

char* Put(char* out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());  // an empty view may hold no pointer
  return out + text.size();
}

bool Plain(char ch) { return ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\'; }

// Length of the run of plain characters at the start of `text`.
std::size_t PlainRun(std::string_view text) {
  std::size_t n = 0;
#if defined(__SSE2__)
  // Sixteen at a time: printable ASCII (0x20..0x7E as signed bytes: above 0x1F, below 0x7F) but " and \.
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; n + 16 <= text.size(); n += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n));
    const __m128i plain = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                           _mm_and_si128(_mm_cmpgt_epi8(chunk, below), _mm_cmplt_epi8(chunk, del)));
    const int mask = _mm_movemask_epi8(plain);
    if (mask != 0xFFFF) return n + static_cast<std::size_t>(__builtin_ctz(~static_cast<unsigned>(mask)));
  }
#endif
  while (n < text.size() && Plain(text[n])) ++n;
  return n;
}

}  // namespace

std::string JsonString(std::string_view text, TextBytes bytes) {
  std::string out(JsonStringMaxSize(text.size()), '\0');
  out.resize(static_cast<std::size_t>(WriteJsonString(out.data(), text, bytes) - out.data()));
  return out;
}

char* WriteJsonString(char* out, std::string_view text, TextBytes bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain printable ASCII, the usual case, goes in as a run.
    const std::size_t run = i + PlainRun(text.substr(i));
    out = Put(out, text.substr(i, run - i));
    if (run == text.size()) break;
    i = run;

    const auto b = static_cast<std::uint8_t>(text[i]);
    if (const std::string_view escape = ShortEscape(b); !escape.empty()) {
      out = Put(out, escape);
    } else if (b < 0x20 || b == 0x7F) {
      out = Put(out, "\\u00");
      *out++ = kHex[b >> 4];
      *out++ = kHex[b & 0x0F];
    } else if (const std::size_t length = bytes == TextBytes::Utf8 ? Utf8SequenceLength(text, i) : 0; length > 1) {
      out = Put(out, text.substr(i, length));
      i += length - 1;
    } else {
      // A Latin-1 character as UTF-8.
      *out++ = static_cast<char>(0xC0 | (b >> 6));
      *out++ = static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  *out++ = '"';
  return out;
}

std::string JsonNumber(double value) {
  char text[kJsonNumberMaxSize];
  return std::string(text, WriteJsonNumber(text, value));
}

char* WriteJsonNumber(char* out, double value) {
  // Ten digits hold any calibrated value whole, and drop the noise of its binary arithmetic.
  constexpr int kSignificantDigits = 10;
  if (!std::isfinite(value)) return Put(out, "null");
  return std::to_chars(out, out + kJsonNumberMaxSize, value, std::chars_format::general, kSignificantDigits).ptr;
}

}  // namespace kvt::cli
