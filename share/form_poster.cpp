// HTTP POST through libcurl's multi interface, driven in the caller's thread.

#include "share/form_poster.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace kvt {
namespace {

constexpr std::size_t kKeptBody = 4096;  // enough for the first line of any error page
constexpr std::size_t kLongestLine = 200;

struct Received {
  std::string statusLine;  // the last one: an interim "100 Continue" comes before the real one
  std::string location;    // of the last answer
  std::string body;
};

std::string Trimmed(std::string_view text);

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i]))) {
      return false;
    }
  }
  return true;
}

std::size_t KeepHeader(char* data, std::size_t size, std::size_t count, void* user) {
  const std::string_view line(data, size * count);
  auto& received = *static_cast<Received*>(user);
  if (line.starts_with("HTTP/")) {
    received.statusLine = line;
    received.location.clear();
  } else if (StartsWithNoCase(line, "location:")) {
    received.location = Trimmed(line.substr(std::string_view("location:").size()));
  }
  return size * count;
}

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  std::string& body = static_cast<Received*>(user)->body;
  body.append(data, std::min(size * count, kKeptBody - std::min(body.size(), kKeptBody)));
  return size * count;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// "HTTP/1.1 400 Bad Request" -> "Bad Request"; HTTP/2 sends no phrase.
std::string ReasonOf(const std::string& statusLine, long status) {
  struct Phrase {
    long status;
    const char* text;
  };
  static constexpr Phrase kUsual[] = {
      {200, "OK"},          {201, "Created"},           {202, "Accepted"},         {204, "No Content"},
      {301, "Moved Permanently"},                       {302, "Found"},            {303, "See Other"},
      {307, "Temporary Redirect"},                      {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"},      {403, "Forbidden"},        {404, "Not Found"},
      {405, "Method Not Allowed"},                      {408, "Request Timeout"},  {413, "Content Too Large"},
      {415, "Unsupported Media Type"},                  {429, "Too Many Requests"},
      {500, "Internal Server Error"},                   {502, "Bad Gateway"},      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  const std::size_t firstSpace = statusLine.find(' ');
  const std::size_t secondSpace = firstSpace == std::string::npos ? firstSpace : statusLine.find(' ', firstSpace + 1);
  if (secondSpace != std::string::npos) {
    std::string reason = Trimmed(std::string_view(statusLine).substr(secondSpace + 1));
    if (!reason.empty()) return reason;
  }
  for (const Phrase& phrase : kUsual) {
    if (phrase.status == status) return phrase.text;
  }
  return {};
}

std::string FirstLine(const std::string& body) {
  std::string line = Trimmed(std::string_view(body).substr(0, body.find('\n')));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  if (line.size() > kLongestLine) line = line.substr(0, kLongestLine) + "...";
  return line;
}

}  // namespace

FormPoster::FormPoster() {
  // Reference-counted and thread-safe in the libcurl we build with (7.84 and later).
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  headers_ = curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded");
  // No "Expect: 100-continue" round trip before the body.
  if (headers_ != nullptr) headers_ = curl_slist_append(headers_, "Expect:");
  if (easy_ == nullptr || multi_ == nullptr || headers_ == nullptr) {
    Release();
    throw std::runtime_error("libcurl cannot start");
  }
}

FormPoster::~FormPoster() { Release(); }

void FormPoster::Release() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_slist_free_all(headers_);
  curl_global_cleanup();
}

void FormPoster::Interrupt() {
  interrupted_ = true;
  curl_multi_wakeup(multi_);
}

PostAnswer FormPoster::Post(const std::string& url, const std::string& body, const PostTimeouts& timeouts) {
  PostAnswer answer;
  Received received;
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, "zevorin-kvt");
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);  // we are not the main thread
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, KeepHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &received);

  CURLcode result = CURLE_FAILED_INIT;  // until libcurl says the transfer is done
  curl_multi_add_handle(multi_, easy_);
  for (int running = 1; running > 0 && !interrupted_;) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
    // libcurl shortens this wait to its own next timeout.
    if (running > 0) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  curl_multi_remove_handle(multi_, easy_);

  answer.interrupted = interrupted_;
  if (answer.interrupted || result != CURLE_OK) {
    answer.failure = answer.interrupted ? "stopped" : curl_easy_strerror(result);
    return answer;
  }
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.reason = ReasonOf(received.statusLine, answer.status);
  answer.firstBodyLine = FirstLine(received.body);
  answer.location = received.location;
  return answer;
}

}  // namespace kvt
