// A form's POST through the HTTP client.

#include "share/form_poster.h"

namespace kvt {

PostAnswer FormPoster::Post(const std::string& url, const std::string& body, const PostTimeouts& timeouts) {
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = url;
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.body = body;
  request.timeouts = timeouts;
  const HttpAnswer answer = client_.Exchange(request);
  const auto location = answer.headers.find("location");
  return PostAnswer{answer.status,  answer.reason,
                    FirstLineOf(answer.body),
                    location == answer.headers.end() ? std::string() : location->second,
                    answer.failure, answer.interrupted};
}

}  // namespace kvt
