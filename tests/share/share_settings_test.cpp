// When the sharing settings are complete, and reading "LAT,LON".

#include "share/share_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/case_names.h"
#include "support/share_fixtures.h"

namespace kvt {
namespace {

struct ReadyCase {
  const char* name;
  void (*change)(ShareSettings&);
  bool ready;
};

class Ready : public testing::TestWithParam<ReadyCase> {};

TEST_P(Ready, Case) {
  ShareSettings settings = fixtures::StationSharing();
  GetParam().change(settings);
  EXPECT_EQ(settings.Ready(), GetParam().ready);
}

const ReadyCase kReadyCases[] = {
    {"complete, sharing off", [](ShareSettings& s) { s.enabled = false; }, true},
    {"complete, sharing on", [](ShareSettings&) {}, true},
    {"other server", [](ShareSettings& s) { s.url = "http://example.org/sids"; }, true},
    {"no url", [](ShareSettings& s) { s.url.clear(); }, false},
    {"url without scheme", [](ShareSettings& s) { s.url = "db.example.org/api"; }, false},
    {"no NORAD id", [](ShareSettings& s) { s.noradId = 0; }, false},
    {"negative NORAD id", [](ShareSettings& s) { s.noradId = -5; }, false},
    {"no callsign", [](ShareSettings& s) { s.callsign.clear(); }, false},
    {"callsign with space", [](ShareSettings& s) { s.callsign = "DL1 ABC"; }, false},
    {"no latitude", [](ShareSettings& s) { s.latitude.reset(); }, false},
    {"no longitude", [](ShareSettings& s) { s.longitude.reset(); }, false},
    {"latitude 90.1", [](ShareSettings& s) { s.latitude = 90.1; }, false},
    {"longitude -180.1", [](ShareSettings& s) { s.longitude = -180.1; }, false},
    {"latitude not a number", [](ShareSettings& s) { s.latitude = std::numeric_limits<double>::quiet_NaN(); }, false},
    {"position at zero", [](ShareSettings& s) { s.latitude = 0.0; s.longitude = 0.0; }, true},
};
INSTANTIATE_TEST_SUITE_P(Settings, Ready, testing::ValuesIn(kReadyCases), fixtures::CaseName());

TEST(ShareSettings, DefaultsToTheCommunityDatabase) {
  EXPECT_EQ(ShareSettings().url, "https://db.satnogs.org/api/telemetry/");
  EXPECT_FALSE(ShareSettings().enabled);
  EXPECT_FALSE(ShareSettings().Ready());
}

// A URL as messages show it: never the user name or password it may carry.
TEST(UrlToShow, LeavesTheUserInformationOut) {
  const struct {
    const char* url;
    const char* shown;
  } kCases[] = {
      {"http://kvtuser:S3cretPass@db.example.org:8080/api/telemetry/", "http://db.example.org:8080/api/telemetry/"},
      {"https://token@db.example.org/api/", "https://db.example.org/api/"},
      {"https://a:b@c@db.example.org", "https://db.example.org"},
      {"http://db.example.org/api/?next=user@host", "http://db.example.org/api/?next=user@host"},
      {"http://db.example.org/path@x", "http://db.example.org/path@x"},
      {"https://db.satnogs.org/api/telemetry/", "https://db.satnogs.org/api/telemetry/"},
      {"user:pass@db.example.org/api", "db.example.org/api"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(UrlToShow(c.url), c.shown) << c.url;
}

TEST(ParsePosition, ReadsDecimalDegrees) {
  const std::tuple<const char*, double, double> cases[] = {
      {"49.73145,8.95564", 49.73145, 8.95564},
      {"-33.86785,151.20732", -33.86785, 151.20732},
      {" 40.7128 , -74.006 ", 40.7128, -74.006},
      {"90,-180", 90, -180},
      {"0,0", 0, 0},
  };
  for (const auto& [text, latitude, longitude] : cases) {
    const PositionParse parse = ParsePosition(text);
    ASSERT_TRUE(parse.position) << text << ": " << parse.error;
    EXPECT_EQ(parse.position->latitude, latitude) << text;
    EXPECT_EQ(parse.position->longitude, longitude) << text;
    EXPECT_EQ(parse.error, "");
  }
}

TEST(ParsePosition, SaysWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "the position is LAT,LON in decimal degrees"},
      {"49.73145", "the position is LAT,LON"},
      {"49.73145;8.95564", "the position is LAT,LON"},
      {"49.7,8.9,100", "the position is LAT,LON"},
      {"49.7N,8.9E", "not \"49.7N,8.9E\""},
      {"49,7,8,9", "the position is LAT,LON"},
      {"nan,8", "the position is LAT,LON"},
      {"inf,8", "the position is LAT,LON"},
      {",8", "the position is LAT,LON"},
      {"91,8", "the latitude 91 is not between -90 and 90"},
      {"-90.5,8", "the latitude -90.5 is not between -90 and 90"},
      {"49,180.01", "the longitude 180.01 is not between -180 and 180"},
      {"49, -200", "the longitude -200 is not between -180 and 180"},
  };
  for (const auto& [text, error] : cases) {
    const PositionParse parse = ParsePosition(text);
    EXPECT_FALSE(parse.position) << text;
    EXPECT_NE(parse.error.find(error), std::string::npos) << text << ": " << parse.error;
  }
}

}  // namespace
}  // namespace kvt
