#pragma once
// Where the records go in InfluxDB: the write URL the user gives, whole.
//
//   1.x: http://HOST:8086/write?db=NAME        (user:password@ in it, or u= and p=, when the server asks)
//   2.x: http://HOST:8086/api/v2/write?org=O&bucket=B   (with a token: "Authorization: Token T")
//
// The precision is always milliseconds: a precision= the URL holds is replaced.

#include <optional>
#include <string>
#include <vector>

namespace kvt {

struct InfluxTarget {
  std::string writeUrl;              // what is posted to, credentials included
  std::string shownUrl;              // the URL as given, without user information and with p= hidden:
                                     // for messages and as the key of what was pushed
  std::vector<std::string> headers;  // the line protocol's content type, the token's header
};

struct InfluxTargetParse {
  std::optional<InfluxTarget> target;
  std::string error;  // for the user, without credentials
};

InfluxTargetParse ParseInfluxTarget(const std::string& url, const std::optional<std::string>& token);

// The URL without user information, for messages; the text unchanged when it is no URL libcurl reads.
std::string UrlWithoutCredentials(const std::string& url);

}  // namespace kvt
