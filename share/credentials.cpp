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
constexpr std::string_view kSecretParameters[] = {"u",        "user",    "username", "p",           "pass",
                                                  "password", "pwd",     "secret",   "token",       "key",
                                                  "apikey",   "api_key", "auth",     "access_token"};

bool IsSecretParameter(std::string_view name) {
  return std::ranges::any_of(kSecretParameters, [&](std::string_view secret) {
    return std::ranges::equal(name, secret,
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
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

// Drops what lies between the authority's start and `at`, the '@' that ends the user information.
void DropUserInformation(std::string& text, std::size_t at) {
  const std::size_t start = AuthorityStart(text);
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

// A part of the URL as libcurl reads it; nothing when the URL has none.
std::optional<std::string> Part(const Url& url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url.get(), part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

// Where the user information ends in a URL libcurl reads: at the last '@'
// right before the host it found. A password such as "12/secret" reads as
// a port and a path: no '@' belongs in a path before the query then. npos: none.
std::size_t UserInformationEnd(const std::string& text, const Url& url) {
  const std::size_t start = AuthorityStart(text);
  const std::size_t query = std::min(text.find('?', start), text.size());
  if (Part(url, CURLUPART_USER) || Part(url, CURLUPART_PASSWORD) || Part(url, CURLUPART_OPTIONS)) {
    const std::string host = "@" + Part(url, CURLUPART_HOST).value_or("");
    for (std::size_t at = text.rfind(host, query); at != std::string::npos && at >= start;
         at = at == 0 ? std::string::npos : text.rfind(host, at - 1)) {
      const std::size_t after = at + host.size();
      if (after == text.size() || std::string_view(":/?#").find(text[after]) != std::string_view::npos) return at;
    }
    return text.rfind('@');  // not where it was looked for: all that may be user information goes
  }
  if (Part(url, CURLUPART_PORT)) {
    const std::size_t at = text.rfind('@', query == 0 ? 0 : query - 1);
    if (at != std::string::npos && at >= start && at < query) return at;
  }
  return std::string::npos;
}

}  // namespace

std::string UrlForMessages(std::string_view url) {
  std::string shown(url);
  Url parsed(curl_url(), curl_url_cleanup);
  if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, shown.c_str(), 0) == CURLUE_OK) {
    DropUserInformation(shown, UserInformationEnd(shown, parsed));
  } else {
    // Unreadable: its last '@' may end a password with any character in it.
    DropUserInformation(shown, shown.rfind('@'));
  }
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
