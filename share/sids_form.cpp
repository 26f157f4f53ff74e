// The texts of the shared-frame form. No process locale is used: the decimal
// mark is always '.'.

#include "share/sids_form.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/utc_time.h"

namespace kvt {
namespace {

// abs(value) with five decimals, then `positive` or `negative` by the sign of that text.
std::string Hemisphere(double value, char positive, char negative) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 5);
  std::string text(digits, result.ptr);
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return text + (value < 0 && !zero ? negative : positive);
}

}  // namespace

std::string LongitudeText(double longitude) { return Hemisphere(longitude, 'E', 'W'); }

std::string LatitudeText(double latitude) { return Hemisphere(latitude, 'N', 'S'); }

std::string HexText(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string FormEncoded(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (plain) {
      encoded += c;
    } else if (byte == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0x0F];
    }
  }
  return encoded;
}

std::string SidsFormBody(const ShareSettings& settings, const SharedFrame& frame) {
  const std::pair<const char*, std::string> fields[] = {
      {"noradID", std::to_string(settings.noradId)},
      {"source", settings.callsign},
      {"timestamp", IsoTime(frame.receivedMs)},
      {"frame", HexText(frame.ax25)},
      {"locator", "longLat"},
      {"longitude", LongitudeText(settings.longitude.value_or(0))},
      {"latitude", LatitudeText(settings.latitude.value_or(0))},
  };
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += name;
    body += '=';
    body += FormEncoded(value);
  }
  return body;
}

}  // namespace kvt
