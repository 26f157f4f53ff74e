#pragma once
// One HTTP POST of a form at a time (see HttpClient). Another thread may cut
// a request short with Interrupt(): a stopping program waits neither for a
// slow server nor for a timeout.

#include <string>

#include "share/http_client.h"

namespace kvt {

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
  // Posts `body` as application/x-www-form-urlencoded. One caller at a time.
  PostAnswer Post(const std::string& url, const std::string& body, const PostTimeouts& timeouts);
  // From any thread: the running Post, and every later one, ends at once as interrupted.
  void Interrupt() { client_.Interrupt(); }

 private:
  HttpClient client_;  // throws std::runtime_error when libcurl cannot start
};

}  // namespace kvt
