// The texts of the shared-frame form, byte for byte.

#include "share/sids_form.h"

#include <gtest/gtest.h>

#include "support/share_fixtures.h"

namespace kvt {
namespace {

// A portable station's call sign: its slash is escaped in the form.
ShareSettings Station() {
  // Starts from the shared fixture station (satellite 51025, DL1ABC at 49.73145 N, 8.95564 E,
  // sharing on) and changes only the call sign, so its slash must come out as %2F in the form.
  ShareSettings settings = fixtures::StationSharing();
  settings.callsign = "DL1ABC/P";
  return settings;
}

TEST(SidsFormBody, HasEveryFieldInOrderEncoded) {
  // The millisecond count is written as an ISO time with each colon encoded as %3A and the .800
  // milliseconds kept, and the bytes as upper-case hex, two digits each, so 0x0F gives "0F".
  const SharedFrame frame{1644490562800, {0x3C, 0x59, 0xA0, 0x00, 0xFF, 0x0F}};
  EXPECT_EQ(SidsFormBody(Station(), frame),
            "noradID=51025&source=DL1ABC%2FP&timestamp=2022-02-10T10%3A56%3A02.800Z&frame=3C59A000FF0F"
            "&locator=longLat&longitude=8.95564E&latitude=49.73145N");
}

TEST(SidsFormBody, SouthWestStation) {
  ShareSettings settings = Station();
  settings.callsign = "PY2XYZ";
  settings.latitude = -23.55052;
  settings.longitude = -46.633308;
  // Time 0 gives the start of the epoch in the text. The negative position loses its sign and
  // takes S and W, rounded to five decimals (-46.633308 gives 46.63331).
  const SharedFrame frame{0, {0x82}};
  EXPECT_EQ(SidsFormBody(settings, frame),
            "noradID=51025&source=PY2XYZ&timestamp=1970-01-01T00%3A00%3A00.000Z&frame=82"
            "&locator=longLat&longitude=46.63331W&latitude=23.55052S");
}

TEST(PositionTexts, FourHemispheresAndEdges) {
  struct Case {
    double latitude, longitude;
    const char* latitudeText;
    const char* longitudeText;
  };
  // The hemisphere letter is chosen after rounding to five decimals: -0.000001 rounds to 0.00000
  // and takes N and E, while -0.000006 rounds to 0.00001 and takes S and W; 12.345678 gives
  // 12.34568.
  const Case cases[] = {
      {49.73145, 8.95564, "49.73145N", "8.95564E"},
      {-33.86785, 151.20732, "33.86785S", "151.20732E"},
      {40.7128, -74.006, "40.71280N", "74.00600W"},
      {-34.60372, -58.38159, "34.60372S", "58.38159W"},
      {0, 0, "0.00000N", "0.00000E"},
      {-0.000001, -0.000001, "0.00000N", "0.00000E"},  // rounds to zero: no "W" on nothing
      {-0.000006, -0.000006, "0.00001S", "0.00001W"},
      {90, 180, "90.00000N", "180.00000E"},
      {-90, -180, "90.00000S", "180.00000W"},
      {12.345678, 1.234564, "12.34568N", "1.23456E"},
  };
  for (const Case& c : cases) {
    // The streamed value names the input of a failing case.
    EXPECT_EQ(LatitudeText(c.latitude), c.latitudeText) << c.latitude;
    EXPECT_EQ(LongitudeText(c.longitude), c.longitudeText) << c.longitude;
  }
}

TEST(FormEncoded, KeepsOnlyUnreservedCharacters) {
  // Only letters, digits and -._~ pass unchanged. A space becomes '+', so a literal '+' has to
  // become %2B, and every other byte becomes %XX in upper-case hex.
  const std::pair<const char*, const char*> cases[] = {
      {"DL1ABC", "DL1ABC"},
      {"DL1ABC/P", "DL1ABC%2FP"},
      {"a b", "a+b"},
      {"a+b", "a%2Bb"},
      {"x&y=z%", "x%26y%3Dz%25"},
      {"-._~", "-._~"},
      {"12:34", "12%3A34"},
      {"\xC3\x84", "%C3%84"},  // UTF-8 bytes each on their own
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(FormEncoded(text), encoded) << text;
}

TEST(HexText, UpperCaseTwoDigitsAByte) {
  // No bytes give an empty text.
  EXPECT_EQ(HexText({}), "");
  EXPECT_EQ(HexText({0x00, 0x0A, 0xA0, 0xFF, 0x7E}), "000AA0FF7E");
}

}  // namespace
}  // namespace kvt
