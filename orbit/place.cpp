/*
 * Reads a station's place from "LAT,LON[,ALT_M]" text. The text is split at every comma, each part
 * is read as a plain decimal and checked against the range kBounds holds for its position. Every
 * failure returns a message for the user instead of a place; a value out of range names the part
 * and its limits.
 */
#include "base/trim.h"
#include "orbit/place.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace kvt::orbit {
namespace {

std::optional<double> Number(std::string_view text) {
  text = Trim(text, kSpaces);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  // The fixed format takes no exponent, so "1e2" fails. With the end check, any trailing text such
  // as "49.7N" also makes the part invalid.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Bound {
  const char* what;
  double low;
  double high;
};
// Heights from the Dead Sea's shore to far above any mountain station.
constexpr Bound kBounds[] = {{"latitude", -90, 90}, {"longitude", -180, 180}, {"height", -500, 100000}};

}  // namespace

PlaceReading ParsePlace(std::string_view text) {
  const std::string form = "the position is LAT,LON[,ALT_M]: decimal degrees, north and east positive, and the "
                           "height in metres (49.73145,8.95564,120), not \"" + std::string(text) + "\"";
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    parts.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // "49.7,8.9,120,5" has four parts and is refused with the form; a trailing comma adds an empty
  // part, which Number then rejects.
  if (parts.size() < 2 || parts.size() > 3) return {{}, form};
  double values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto value = Number(parts[i]);
    if (!value) return {{}, form};
    if (*value < kBounds[i].low || *value > kBounds[i].high) {
      return {{}, std::string("the ") + kBounds[i].what + " " + std::string(Trim(parts[i], kSpaces)) + " is not between " +
                      std::to_string(static_cast<int>(kBounds[i].low)) + " and " +
                      std::to_string(static_cast<int>(kBounds[i].high))};
    }
    values[i] = *value;
  }
  return {Place{values[0], values[1], values[2]}, {}};
}

}  // namespace kvt::orbit
