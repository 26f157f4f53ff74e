// The station's place read from the window's settings file, as the command
// lines take it where --position is not given.

#include <gtest/gtest.h>

#include "orbit/window_place.h"

namespace kvt::orbit {
namespace {

TEST(WindowPlace, TheSharingSectionsLatitudeAndLongitudeOrNothing) {
  const struct {
    const char* text;
    std::optional<Place> place;
  } cases[] = {
      {"[Sharing]\nLatitude=49.73145\nLongitude=8.95564\n", Place{49.73145, 8.95564, 0}},
      {"[General]\nx=1\r\n[Sharing]\r\nUrl=\"https://example.org/\"\r\nLongitude = -70.5\r\nLatitude = \"-33.25\"\r\n",
       Place{-33.25, -70.5, 0}},
      {"[Sharing]\nLatitude=49.7\n", std::nullopt},                             // no longitude
      {"[Other]\nLatitude=49.7\nLongitude=8.9\n", std::nullopt},                // not the sharing settings'
      {"[Sharing]\nLatitude=95\nLongitude=8.9\n", std::nullopt},                // out of range
      {"[Sharing]\nLatitude=north\nLongitude=8.9\n", std::nullopt},             // no number
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Place> place = PlaceOfWindowSettings(c.text);
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (!place) continue;
    EXPECT_DOUBLE_EQ(place->latitudeDeg, c.place->latitudeDeg);
    EXPECT_DOUBLE_EQ(place->longitudeDeg, c.place->longitudeDeg);
    EXPECT_DOUBLE_EQ(place->altitudeM, 0);
  }
}

}  // namespace
}  // namespace kvt::orbit
