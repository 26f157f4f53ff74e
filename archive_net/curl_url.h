#pragma once
// A URL as libcurl parses it, for the clients of this folder: parsed once,
// its parts read back as text.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace kvt {

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Empty (null) when `text` is no URL.
inline CurlUrl ParsedUrl(const std::string& text) {
  CurlUrl url(curl_url(), curl_url_cleanup);
  if (url && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) url.reset();
  return url;
}

// The part, or "" when the URL has none.
inline std::string UrlPart(const CurlUrl& url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (!url || curl_url_get(url.get(), part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace kvt
