// HTTP through libcurl's multi interface, driven in the caller's thread.

#include "base/trim.h"
#include "share/http_client.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace kvt {
namespace {

constexpr std::size_t kLongestLine = 200;

struct Received {
  std::size_t keptBody = 0;
  std::string statusLine;  // the last one: an interim "100 Continue" or a 429 before a redirect come first
  std::map<std::string, std::string> headers;
  std::string body;
  bool bodyCut = false;
};

std::size_t KeepHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Received& received = *static_cast<Received*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer begins: the headers of an earlier one are not this one's.
    received.statusLine = std::string(Trim(line, kWhiteSpace));
    received.headers.clear();
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    received.headers[name] = std::string(Trim(line.substr(colon + 1), kWhiteSpace));
  }
  return size * count;
}

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  Received& received = *static_cast<Received*>(user);
  const std::size_t room = received.keptBody - std::min(received.body.size(), received.keptBody);
  if (size * count > room) received.bodyCut = true;
  received.body.append(data, std::min(size * count, room));
  return size * count;
}

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

std::string ReasonPhrase(const std::string& statusLine, long status) {
  struct Phrase {
    long status;
    const char* text;
  };
  // clang-format off
  static constexpr Phrase kUsual[] = {
      {200, "OK"},          {201, "Created"},           {202, "Accepted"},         {204, "No Content"},
      {400, "Bad Request"}, {401, "Unauthorized"},      {403, "Forbidden"},        {404, "Not Found"},
      {405, "Method Not Allowed"},                      {408, "Request Timeout"},  {413, "Content Too Large"},
      {415, "Unsupported Media Type"},                  {429, "Too Many Requests"},
      {500, "Internal Server Error"},                   {502, "Bad Gateway"},      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  // clang-format on
  const std::size_t firstSpace = statusLine.find(' ');
  const std::size_t secondSpace = firstSpace == std::string::npos ? firstSpace : statusLine.find(' ', firstSpace + 1);
  if (secondSpace != std::string::npos) {
    std::string reason = std::string(Trim(std::string_view(statusLine).substr(secondSpace + 1), kWhiteSpace));
    if (!reason.empty()) return reason;
  }
  for (const Phrase& phrase : kUsual) {
    if (phrase.status == status) return phrase.text;
  }
  return {};
}

std::string FirstLineOf(const std::string& body) {
  std::string line = std::string(Trim(std::string_view(body).substr(0, body.find('\n')), kWhiteSpace));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (line.size() > kLongestLine) line = line.substr(0, kLongestLine) + "...";
  return line;
}

HttpClient::HttpClient() {
  // Reference-counted and thread-safe in the libcurl we build with (7.84 and later).
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (easy_ == nullptr || multi_ == nullptr) {
    Release();
    throw std::runtime_error("libcurl cannot start");
  }
}

HttpClient::~HttpClient() { Release(); }

void HttpClient::Release() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_global_cleanup();
}

void HttpClient::Interrupt() {
  interrupted_ = true;
  curl_multi_wakeup(multi_);
}

HttpAnswer HttpClient::Exchange(const HttpRequest& request) {
  HttpAnswer answer;
  HeaderList headers(nullptr, curl_slist_free_all);
  // No "Expect: 100-continue" round trip before a body.
  for (const std::string& header : request.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (!headers) {
    answer.failure = "out of memory";
    return answer;
  }
  Received received;
  received.keptBody = request.keptBody;
  curl_easy_reset(easy_);  // nothing of the last request's options stays; its connection does
  curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
  if (request.method == HttpRequest::Method::Post) {
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, "zevorin-kvt");
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);         // we may not be the main thread
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.total.count()));
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, KeepHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &received);

  CURLcode result = CURLE_FAILED_INIT;  // until libcurl says the transfer is done
  curl_multi_add_handle(multi_, easy_);
  const auto stopped = [&] { return interrupted_ || (request.stopRequested && request.stopRequested()); };
  bool stop = stopped();
  for (int running = 1; running > 0 && !stop; stop = stopped()) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
    // libcurl shortens this wait to its own next timeout.
    if (running > 0) curl_multi_poll(multi_, nullptr, 0, request.stopRequested ? 200 : 1000, nullptr);
  }
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  curl_multi_remove_handle(multi_, easy_);

  answer.interrupted = stop;
  if (answer.interrupted || result != CURLE_OK) {
    answer.failure = answer.interrupted ? "stopped" : curl_easy_strerror(result);
    return answer;
  }
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.reason = ReasonPhrase(received.statusLine, answer.status);
  answer.headers = std::move(received.headers);
  answer.body = std::move(received.body);
  answer.bodyCut = received.bodyCut;
  return answer;
}

}  // namespace kvt
