#pragma once
// Where the records go in InfluxDB: the write URL the user gives, whole.
//
//   1.x: http://HOST:8086/write?db=NAME        (user:password@ in it, or u= and p=, when the server asks)
//   2.x: http://HOST:8086/api/v2/write?org=O&bucket=B   (with a token: "Authorization: Token T")
//
// The precision is always nanoseconds (see archive/influx_line.h): a
// precision= the URL holds is replaced.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

struct InfluxTarget {
  std::string writeUrl;              // what is posted to, credentials included
  std::string shownUrl;              // the URL as messages show it (share/credentials.h): for
                                     // messages, and as the key of what was pushed and of the live queue
  std::vector<std::string> headers;  // the line protocol's content type, the token's header
};

struct InfluxTargetParse {
  std::optional<InfluxTarget> target;
  std::string error;  // for the user, without credentials
};

// `tokenSource` names where the token came from, for a message about it.
InfluxTargetParse ParseInfluxTarget(const std::string& url, const std::optional<std::string>& token,
                                    std::string_view tokenSource = "--token");

}  // namespace kvt
