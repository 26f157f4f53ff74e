#pragma once
// What sharing received frames with a telemetry database needs to know: where
// to send, which satellite, and who and where the receiving station is.

#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// The database of the Libre Space community, which takes frames of any satellite it knows.
inline constexpr std::string_view kDefaultShareUrl = "https://db.satnogs.org/api/telemetry/";

struct StationPosition {
  double latitude = 0;   // decimal degrees, north positive
  double longitude = 0;  // decimal degrees, east positive
};

struct ShareSettings {
  std::string url{kDefaultShareUrl};
  long noradId = 0;                  // the satellite's NORAD catalogue number
  std::string callsign;              // the receiving station
  std::optional<double> latitude;    // of the station, decimal degrees
  std::optional<double> longitude;
  bool enabled = false;              // the user's switch; Ready() does not look at it

  // Everything a frame needs is filled in and in range.
  bool Ready() const;

  bool operator==(const ShareSettings&) const = default;
};

// `url` as messages show it: without the user name and password it may
// carry ("http://user:secret@host/..." shows as "http://host/..."); see
// UrlForMessages in share/credentials.h.
std::string UrlToShow(std::string_view url);

// A position typed as "LAT,LON" in decimal degrees ("49.73145,8.95564").
struct PositionParse {
  std::optional<StationPosition> position;
  std::string error;  // when there is no position: what was wrong, for the user
};
PositionParse ParsePosition(std::string_view text);

}  // namespace kvt
