// The write URL, read and rebuilt through libcurl's URL parser.

#include "archive_net/influx_target.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "archive_net/curl_url.h"
#include "share/credentials.h"

namespace kvt {
namespace {

// Empty parts are dropped: "db=kvt&&p=x&" gives db=kvt and p=x, and an empty query gives no parts
// at all.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "&") + part;
  return text;
}

// A parameter counts only with a value: "db=" alone names no database.
bool HasParameter(const std::vector<std::string>& parameters, std::string_view name) {
  for (const std::string& parameter : parameters) {
    if (parameter.starts_with(std::string(name) + "=") && parameter.size() > name.size() + 1) return true;
  }
  return false;
}

}  // namespace

InfluxTargetParse ParseInfluxTarget(const std::string& url, const std::optional<std::string>& token,
                                    std::string_view tokenSource) {
  InfluxTargetParse parse;
  // Every error message below shows this form of the URL, so none carries credentials.
  const std::string shown = UrlForMessages(url);
  const CurlUrl parsed = ParsedUrl(url);
  if (!parsed) {
    parse.error = "not a URL: " + shown;
    return parse;
  }
  const std::string scheme = UrlPart(parsed, CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    parse.error = "the InfluxDB URL must start with http:// or https://: " + shown;
    return parse;
  }
  const std::string path = UrlPart(parsed, CURLUPART_PATH);
  std::vector<std::string> parameters = Split(UrlPart(parsed, CURLUPART_QUERY), '&');
  // A path ending in /api/v2/write also ends in /write, so version1 excludes it. A path that is
  // neither is refused below, after the checks for missing parameters.
  const bool version1 = path.ends_with("/write") && !path.ends_with("/api/v2/write");
  const bool version2 = path.ends_with("/api/v2/write");
  if (version1 && !HasParameter(parameters, "db")) {
    parse.error = "the InfluxDB 1.x URL names no database (.../write?db=NAME): " + shown;
    return parse;
  }
  if (version2 && (!HasParameter(parameters, "bucket") ||
                   (!HasParameter(parameters, "org") && !HasParameter(parameters, "orgID")))) {
    parse.error = "the InfluxDB 2.x URL names no organisation and bucket (.../api/v2/write?org=O&bucket=B): " + shown;
    return parse;
  }
  if (!version1 && !version2) {
    parse.error = "the InfluxDB URL is no write URL (.../write?db=NAME or .../api/v2/write?org=O&bucket=B): " + shown;
    return parse;
  }
  if (token) {
    parse.error = TokenProblem(*token, tokenSource);
    if (!parse.error.empty()) return parse;
  }

  // Any precision in the URL is replaced: "db=kvt&precision=s" becomes "db=kvt&precision=ns".
  // Empty parameters that Split dropped stay out of the rebuilt query.
  std::erase_if(parameters, [](const std::string& parameter) { return parameter.starts_with("precision="); });
  parameters.push_back("precision=ns");
  // The new query goes into a copy of the parsed URL. A failed copy or set is reported as out of
  // memory.
  CurlUrl written(curl_url_dup(parsed.get()), curl_url_cleanup);
  if (!written || curl_url_set(written.get(), CURLUPART_QUERY, Joined(parameters).c_str(), 0) != CURLUE_OK) {
    parse.error = "out of memory";
    return parse;
  }
  InfluxTarget target;
  // The full URL keeps its credentials for the request, while shownUrl keeps the form used in
  // messages.
  target.writeUrl = UrlPart(written, CURLUPART_URL);
  target.shownUrl = shown;
  target.headers.push_back("Content-Type: text/plain; charset=utf-8");
  // The token header is added only when a token was given and TokenProblem found nothing wrong
  // with it.
  if (token) target.headers.push_back("Authorization: Token " + *token);
  parse.target = std::move(target);
  return parse;
}

}  // namespace kvt
