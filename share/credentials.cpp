// User information and secret parameters cut out of URLs; tokens checked for headers.

#include "share/credentials.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

namespace kvt {
namespace {

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Query parameters that name a user or hold a password, a token or a key (any case).
constexpr std::string_view kSecretParameters[] = {"u",     "user",   "username", "p",      "pass",    "password",
                                                  "pwd",   "secret", "token",    "key",    "apikey",  "api_key",
                                                  "auth",  "access_token"};

bool IsSecretParameter(std::string_view name) {
  return std::ranges::any_of(kSecretParameters, [&](std::string_view secret) {
    return std::ranges::equal(name, secret, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  });
}

// Where the part after "scheme://" begins; 0 when the text has no scheme.
std::size_t AuthorityStart(std::string_view text) {
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return 0;
  }
  const bool schemeChars = std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(separator), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
  return schemeChars ? separator + 3 : 0;
}

// Drops what lies between the authority's start and the last '@' before `end`.
void DropUserInformation(std::string& text, std::size_t end) {
  const std::size_t start = AuthorityStart(text);
  if (end <= start) return;
  const std::size_t at = text.rfind('@', end - 1);
  if (at != std::string::npos && at >= start) text.erase(start, at + 1 - start);
}

// Each secret parameter's value, up to the next '&' or '#', becomes "...".
void HideSecretParameters(std::string& text) {
  const std::size_t query = text.find('?');
  if (query == std::string::npos) return;
  for (std::size_t name = query + 1; name < text.size();) {
    std::size_t end = std::min(text.find_first_of("&#", name), text.size());
    const std::size_t equals = text.find('=', name);
    if (equals < end && IsSecretParameter(std::string_view(text).substr(name, equals - name))) {
      text.replace(equals + 1, end - equals - 1, "...");
      end = equals + 4;
    }
    if (end == text.size() || text[end] == '#') break;
    name = end + 1;
  }
}

std::string Part(const Url& url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url.get(), part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

// Through libcurl's reading of the URL, which is also how it is sent; nothing when it cannot read it.
std::optional<std::string> ShownParsed(const std::string& text) {
  Url url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  std::string query = "?" + Part(url, CURLUPART_QUERY);
  const std::string givenQuery = query;
  HideSecretParameters(query);
  const bool userInformation = !Part(url, CURLUPART_USER).empty() || !Part(url, CURLUPART_PASSWORD).empty() ||
                               !Part(url, CURLUPART_OPTIONS).empty();
  if (!userInformation && query == givenQuery) return text;
  curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_QUERY, query.size() > 1 ? query.c_str() + 1 : nullptr, 0);
  return Part(url, CURLUPART_URL);
}

}  // namespace

std::string UrlForMessages(std::string_view url) {
  const std::string text(url);
  if (std::optional<std::string> parsed = ShownParsed(text)) {
    // A password with a '/' in it reads as a port and a path: no '@' belongs before the query.
    DropUserInformation(*parsed, std::min(parsed->find('?'), parsed->size()));
    return *parsed;
  }
  std::string shown = text;
  DropUserInformation(shown, shown.size());
  HideSecretParameters(shown);
  return shown;
}

std::string TokenProblem(std::string_view token, std::string_view source) {
  if (token.empty()) return std::string(source) + ": the token is empty";
  const bool control = std::ranges::any_of(token, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (control) return std::string(source) + ": a token with a line break or another control character cannot be sent";
  return {};
}

}  // namespace kvt
