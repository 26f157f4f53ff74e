#pragma once
// One HTTP request at a time (GET or POST), through libcurl. Another thread
// may cut a request short with Interrupt(): a stopping program waits neither
// for a slow server nor for a timeout. The form poster of the sharing, the
// time-series writer and the database sync all go through it.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvt {

struct PostTimeouts {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds total{30'000};  // connecting included
};

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;                   // user information in it goes out as basic authentication
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // POST only
  PostTimeouts timeouts;
  std::size_t keptBody = 4096;  // the rest of a longer answer is read and dropped
  // Asked every 200 ms while the request runs: true ends it as interrupted
  // (a stop signal seen by a single-threaded program).
  std::function<bool()> stopRequested;
};

struct HttpAnswer {
  long status = 0;                             // the HTTP status; 0 when no answer came
  std::string reason;                          // "Bad Request"; the usual phrase when the server sent none
  std::map<std::string, std::string> headers;  // of the final answer; names in lower case, values trimmed
  std::string body;                            // at most HttpRequest::keptBody bytes
  bool bodyCut = false;                        // the body was longer than that
  std::string failure;                         // status 0: why, in libcurl's words
  bool interrupted = false;
};

class HttpClient {
 public:
  HttpClient();  // throws std::runtime_error when libcurl cannot start
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One caller at a time.
  HttpAnswer Exchange(const HttpRequest& request);
  // From any thread: the running Exchange, and every later one, ends at once as interrupted.
  void Interrupt();

 private:
  void Release();

  CURL* easy_ = nullptr;    // kept between requests: the connection may be reused
  CURLM* multi_ = nullptr;  // its wait is what Interrupt can end
  std::atomic<bool> interrupted_{false};
};

// The status line's phrase, or the usual one for `status` when the line has none (HTTP/2).
std::string ReasonPhrase(const std::string& statusLine, long status);

// The first line of a text, trimmed, control characters made spaces, shortened to 200 bytes and "...".
std::string FirstLineOf(const std::string& body);

}  // namespace kvt
