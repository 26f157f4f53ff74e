#pragma once
// One HTTP POST of a form at a time, through libcurl. Another thread may
// cut a request short with Interrupt(): a stopping program waits neither for
// a slow server nor for a timeout.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>

namespace kvt {

struct PostTimeouts {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds total{30'000};  // connecting included
};

struct PostAnswer {
  long status = 0;            // the HTTP status; 0 when no answer came
  std::string reason;         // "Bad Request"; the usual phrase when the server sent none
  std::string firstBodyLine;  // trimmed, shortened
  std::string location;       // a redirection's Location header, trimmed
  std::string failure;        // status 0: why, in libcurl's words
  bool interrupted = false;
};

class FormPoster {
 public:
  FormPoster();  // throws std::runtime_error when libcurl cannot start
  ~FormPoster();
  FormPoster(const FormPoster&) = delete;
  FormPoster& operator=(const FormPoster&) = delete;

  // Posts `body` as application/x-www-form-urlencoded. One caller at a time.
  PostAnswer Post(const std::string& url, const std::string& body, const PostTimeouts& timeouts);
  // From any thread: the running Post, and every later one, ends at once as interrupted.
  void Interrupt();

 private:
  void Release();

  CURL* easy_ = nullptr;           // kept between posts: the connection may be reused
  CURLM* multi_ = nullptr;         // its wait is what Interrupt can end
  curl_slist* headers_ = nullptr;
  std::atomic<bool> interrupted_{false};
};

}  // namespace kvt
