// Checks of the sharing settings and the reading of a typed position.

#include "share/share_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/trim.h"
#include "share/credentials.h"

namespace kvt {
namespace {

bool InRange(const std::optional<double>& value, double limit) {
  return value && std::isfinite(*value) && std::fabs(*value) <= limit;
}

std::optional<double> Degrees(std::string_view text) {
  text = Trim(text, kSpaces);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool ShareSettings::Ready() const {
  const bool webAddress = url.starts_with("http://") || url.starts_with("https://");
  const bool plainCallsign = !callsign.empty() && callsign.find_first_of(" \t\r\n") == std::string::npos;
  return webAddress && noradId > 0 && plainCallsign && InRange(latitude, 90) && InRange(longitude, 180);
}

std::string UrlToShow(std::string_view url) { return UrlForMessages(url); }

PositionParse ParsePosition(std::string_view text) {
  const std::string form = "the position is LAT,LON in decimal degrees, north and east positive (49.73145,8.95564), not \"" +
                           std::string(text) + "\"";
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return {{}, form};
  const std::optional<double> latitude = Degrees(text.substr(0, comma));
  const std::optional<double> longitude = Degrees(text.substr(comma + 1));
  if (!latitude || !longitude) return {{}, form};
  if (std::fabs(*latitude) > 90) return {{}, "the latitude " + std::string(Trim(text.substr(0, comma), kSpaces)) + " is not between -90 and 90"};
  if (std::fabs(*longitude) > 180) {
    return {{}, "the longitude " + std::string(Trim(text.substr(comma + 1), kSpaces)) + " is not between -180 and 180"};
  }
  return {StationPosition{*latitude, *longitude}, {}};
}

}  // namespace kvt
