// URLs as messages show them, and the tokens that may go into a header.

#include "share/credentials.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

TEST(UrlForMessages, HidesUserNamesAndPasswordsWhetherTheUrlParsesOrNot) {
  const std::pair<std::string, std::string> cases[] = {
      // Nothing to hide: as given.
      {"http://127.0.0.1:8086/write?db=kvt", "http://127.0.0.1:8086/write?db=kvt"},
      {"https://db.satnogs.org", "https://db.satnogs.org"},
      {"not a URL at all", "not a URL at all"},
      // URLs that parse.
      {"http://ham:secret1@127.0.0.1:8086/write?db=kvt", "http://127.0.0.1:8086/write?db=kvt"},
      {"http://ham@127.0.0.1:8086/write?db=kvt", "http://127.0.0.1:8086/write?db=kvt"},
      {"http://127.0.0.1:8086/write?db=kvt&u=ham&p=secret1", "http://127.0.0.1:8086/write?db=kvt&u=...&p=..."},
      {"http://127.0.0.1/write?password=secret1&db=kvt&Token=secret1",
       "http://127.0.0.1/write?password=...&db=kvt&Token=..."},
      {"http://ham:12/secret1@127.0.0.1/write?db=kvt", "http://127.0.0.1/write?db=kvt"},
      // Texts that do not: a space, a bracket left open, no scheme, a password with '/' or '?' in it.
      {"http://ham:secret1@127.0.0.1:8086/wr ite?db=kvt", "http://127.0.0.1:8086/wr ite?db=kvt"},
      {"http://ham:secret1@[::1:8086/write?db=kvt", "http://[::1:8086/write?db=kvt"},
      {"ham:secret1@127.0.0.1:8086/write?db=kvt", "127.0.0.1:8086/write?db=kvt"},
      {"http://ham:se/cret1@127.0.0.1/write?db=kvt", "http://127.0.0.1/write?db=kvt"},
      {"http://ham:se?cret1@127.0.0.1/write?db=kvt", "http://127.0.0.1/write?db=kvt"},
      {"http://127.0.0.1:8086/write?db=kvt&u=ham&p=secret1 more", "http://127.0.0.1:8086/write?db=kvt&u=...&p=..."},
      {"http://[::1/write?db=kvt&p=secret1#x", "http://[::1/write?db=kvt&p=...#x"},
  };
  for (const auto& [url, shown] : cases) {
    EXPECT_EQ(UrlForMessages(url), shown) << url;
  }
}

TEST(TokenProblem, RefusesWhatWouldEndTheHeaderNamingTheSourceNotTheToken) {
  EXPECT_EQ(TokenProblem("s3cr3t==", "--token"), "");
  const std::pair<std::string, std::string> cases[] = {
      {"", "$INFLUX_TOKEN: the token is empty"},
      {"secret1\r\nX-Injected: 1",
       "$INFLUX_TOKEN: a token with a line break or another control character cannot be sent"},
      {"secret1\n", "$INFLUX_TOKEN: a token with a line break or another control character cannot be sent"},
      {std::string("secret1\0x", 9),
       "$INFLUX_TOKEN: a token with a line break or another control character cannot be sent"},
      {"sec\tret1", "$INFLUX_TOKEN: a token with a line break or another control character cannot be sent"},
  };
  for (const auto& [token, problem] : cases) EXPECT_EQ(TokenProblem(token, "$INFLUX_TOKEN"), problem) << token;
}

}  // namespace
}  // namespace kvt
