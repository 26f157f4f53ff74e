// The write URLs push and --influx take: what is posted to, what is shown.

#include "archive_net/influx_target.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

TEST(InfluxTarget, TakesVersion1And2WriteUrlsAlwaysInNanoseconds) {
  struct Case {
    std::string url;
    std::string written;
    std::string shown;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8086/write?db=kvt", "http://127.0.0.1:8086/write?db=kvt&precision=ns",
       "http://127.0.0.1:8086/write?db=kvt"},
      {"https://influx.example.org/write?db=kvt&precision=s&rp=year",
       "https://influx.example.org/write?db=kvt&rp=year&precision=ns",
       "https://influx.example.org/write?db=kvt&precision=s&rp=year"},
      {"http://ham:secret@127.0.0.1:8086/write?db=kvt", "http://ham:secret@127.0.0.1:8086/write?db=kvt&precision=ns",
       "http://127.0.0.1:8086/write?db=kvt"},
      {"http://127.0.0.1:8086/write?db=kvt&u=ham&p=secret",
       "http://127.0.0.1:8086/write?db=kvt&u=ham&p=secret&precision=ns",
       "http://127.0.0.1:8086/write?db=kvt&u=...&p=..."},
      {"http://127.0.0.1:8086/api/v2/write?org=club&bucket=kvt",
       "http://127.0.0.1:8086/api/v2/write?org=club&bucket=kvt&precision=ns",
       "http://127.0.0.1:8086/api/v2/write?org=club&bucket=kvt"},
      {"http://127.0.0.1:8086/api/v2/write?orgID=0123&bucket=kvt",
       "http://127.0.0.1:8086/api/v2/write?orgID=0123&bucket=kvt&precision=ns",
       "http://127.0.0.1:8086/api/v2/write?orgID=0123&bucket=kvt"},
  };
  for (const Case& c : cases) {
    const InfluxTargetParse parse = ParseInfluxTarget(c.url, std::nullopt);
    ASSERT_TRUE(parse.target) << c.url << ": " << parse.error;
    EXPECT_EQ(parse.target->writeUrl, c.written);
    EXPECT_EQ(parse.target->shownUrl, c.shown);
    EXPECT_EQ(parse.target->headers, std::vector<std::string>{"Content-Type: text/plain; charset=utf-8"});
  }
}

TEST(InfluxTarget, ATokenGoesInItsHeader) {
  const InfluxTargetParse parse = ParseInfluxTarget("http://127.0.0.1:8086/api/v2/write?org=o&bucket=b", "s3cr3t==");
  ASSERT_TRUE(parse.target);
  EXPECT_EQ(parse.target->headers,
            (std::vector<std::string>{"Content-Type: text/plain; charset=utf-8", "Authorization: Token s3cr3t=="}));
}

TEST(InfluxTarget, RefusesWhatIsNoWriteUrlWithoutShowingCredentials) {
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1:8086/write?db=kvt", "not a URL"},
      {"ftp://ham:secret@127.0.0.1/write?db=kvt", "must start with http:// or https://: ftp://127.0.0.1/write?db=kvt"},
      {"http://ham:secret@127.0.0.1:8086/write", "names no database (.../write?db=NAME): http://127.0.0.1:8086/write"},
      {"http://127.0.0.1:8086/write?db=", "names no database"},
      {"http://127.0.0.1:8086/api/v2/write?bucket=b", "names no organisation and bucket"},
      {"http://127.0.0.1:8086/api/v2/write?org=o", "names no organisation and bucket"},
      {"http://127.0.0.1:8086/query?db=kvt&p=secret",
       "is no write URL (.../write?db=NAME or .../api/v2/write?org=O&bucket=B): "
       "http://127.0.0.1:8086/query?db=kvt&p=..."},
  };
  for (const auto& [url, error] : cases) {
    const InfluxTargetParse parse = ParseInfluxTarget(url, std::nullopt);
    EXPECT_FALSE(parse.target) << url;
    EXPECT_NE(parse.error.find(error), std::string::npos) << parse.error;
    EXPECT_EQ(parse.error.find("secret"), std::string::npos) << parse.error;
  }
  EXPECT_FALSE(ParseInfluxTarget("http://127.0.0.1:8086/write?db=kvt", "two\nlines").target);
  EXPECT_FALSE(ParseInfluxTarget("http://127.0.0.1:8086/write?db=kvt", "").target);
}

}  // namespace
}  // namespace kvt
