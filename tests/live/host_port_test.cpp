// The modem's address as the user writes it: every text is either an
// address or refused at once with what is wrong.

#include "live/host_port.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

// One row of the address table. A null host means the text must be refused: the port is then
// unused, and errorPart must appear somewhere in the parse error. For accepted rows, errorPart is
// empty and unchecked.
struct AddressCase {
  const char* text;
  const char* host;  // nullptr: refused
  const char* port;
  const char* errorPart;
};

// Accepted rows are written exactly as ModemAddressText would print them, because the test
// round-trips them. A port is refused even when its value is in range: "0000000008001" reads as
// 8001 but is still rejected. An IPv6 host needs brackets once a port follows it.
const AddressCase kAddressCases[] = {
    {"localhost:8001", "localhost", "8001", ""},
    {"127.0.0.1:8001", "127.0.0.1", "8001", ""},
    {"[::1]:8001", "::1", "8001", ""},
    {"[fe80::1%eth0]:8100", "fe80::1%eth0", "8100", ""},
    {"modem-2.example.org:65535", "modem-2.example.org", "65535", ""},
    {"localhost", nullptr, nullptr, "no port"},
    {"localhost:", nullptr, nullptr, "from 1 to 65535"},
    {":8001", nullptr, nullptr, "no host"},
    {"localhost:0", nullptr, nullptr, "from 1 to 65535"},
    {"localhost:65536", nullptr, nullptr, "from 1 to 65535"},
    {"localhost:80a", nullptr, nullptr, "from 1 to 65535"},
    {"localhost:0000000008001", nullptr, nullptr, "from 1 to 65535"},
    {"[::1", nullptr, nullptr, "unclosed bracket"},
    {"[]:8001", nullptr, nullptr, "no address between the brackets"},
    {"[::1]", nullptr, nullptr, "no port after the brackets"},
    {"[::1]8001", nullptr, nullptr, "must follow the brackets"},
    {"[localhost]:8001", nullptr, nullptr, "only an IPv6 address"},
    {"::1:8001", nullptr, nullptr, "needs brackets"},
    {"fe80::1:8001", nullptr, nullptr, "needs brackets"},
    {"local host:8001", nullptr, nullptr, "no host name or address"},
    {"]:8001", nullptr, nullptr, "unclosed bracket"},
    {"", nullptr, nullptr, "no port"},
};

TEST(ModemAddress, IsReadOrRefusedWithWhatIsWrong) {
  for (const AddressCase& c : kAddressCases) {
    const ModemAddressParse parse = ParseModemAddress(c.text);
    if (c.host) {
      EXPECT_TRUE(parse.Ok()) << c.text << ": " << parse.error;
      EXPECT_EQ(parse.host, c.host) << c.text;
      EXPECT_EQ(parse.port, c.port) << c.text;
      // Writing the parsed host and port back must give the original text, so an IPv6 host regains
      // its brackets and the port keeps its digits.
      EXPECT_EQ(ModemAddressText(parse.host, parse.port), c.text);
    } else {
      EXPECT_FALSE(parse.Ok()) << c.text;
      // Only a part of the message is matched, so the wording around the named fault may change
      // without breaking the test.
      EXPECT_NE(parse.error.find(c.errorPart), std::string::npos) << c.text << ": " << parse.error;
    }
  }
}

TEST(ModemAddress, AHostAloneMayBeAnIpv6AddressWithOrWithoutBrackets) {
  const std::pair<const char*, const char*> good[] = {
      {"localhost", "localhost"}, {"::1", "::1"}, {"[::1]", "::1"}, {"192.168.1.20", "192.168.1.20"}};
  // ParseModemHost takes a host with no port, so a bare IPv6 address is accepted. With or without
  // brackets, the host comes back without them.
  for (const auto& [text, host] : good) {
    const ModemAddressParse parse = ParseModemHost(text);
    EXPECT_TRUE(parse.Ok()) << text << ": " << parse.error;
    EXPECT_EQ(parse.host, host);
  }
  // These are refused: an empty host, an unbalanced bracket on either side, an empty pair of
  // brackets, a name inside brackets, a space, and a slash.
  for (const char* bad : {"", "[::1", "[]", "::1]", "local host", "[localhost]", "a/b"}) {
    EXPECT_FALSE(ParseModemHost(bad).Ok()) << bad;
  }
}

}  // namespace
}  // namespace kvt
