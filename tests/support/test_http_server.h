#pragma once
// A small HTTP server of the tests' own on 127.0.0.1: it records every request
// and answers as the test says, one connection at a time, in its own thread.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvt::sharetest {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  int answeredStatus = 0;  // 0: not answered
};

struct Reply {
  int status = 201;
  std::string reason = "Created";
  std::string body;
  bool silent = false;  // read the request, never answer, keep the connection until the client gives up
  std::vector<std::string> headers;         // more header lines ("Retry-After: 1")
  std::string contentType = "text/plain";

  static Reply Status(int status, std::string reason, std::string body = {}) {
    return Reply{status, std::move(reason), std::move(body), false, {}, "text/plain"};
  }
  static Reply Json(int status, std::string reason, std::string body) {
    return Reply{status, std::move(reason), std::move(body), false, {}, "application/json"};
  }
  static Reply Silence() { return Reply{0, {}, {}, true, {}, {}}; }
  static Reply Moved(int status, std::string reason, std::string location) {
    return Reply{status, std::move(reason), {}, false, {"Location: " + location}, "text/plain"};
  }
};

class TestHttpServer {
 public:
  // Listening on `port`, or on a free one when it is 0 (a port a RefusingPort
  // held: the server that was away comes back at the same address).
  explicit TestHttpServer(int port = 0);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::string Url() const;  // http://127.0.0.1:<port>/api/telemetry/
  std::string BaseUrl() const;  // http://127.0.0.1:<port>
  void AnswerWith(const Reply& reply);  // for every request from now on
  // The reply to each request from now on is what `answer` makes of it (called in the
  // server's thread with its lock held: it must not call the server).
  void AnswerBy(std::function<Reply(const RecordedRequest&)> answer);
  std::vector<RecordedRequest> Requests() const;
  // The bodies of the requests answered with a 2xx, in arrival order.
  std::vector<std::string> DeliveredBodies() const;
  // Waits until `count` requests came in; false after a generous while.
  bool WaitForRequests(std::size_t count) const;

 private:
  void Serve();
  void Handle(int connection);
  // Reads more of the connection into `text`; false at its end or when the server stops.
  bool ReadMore(int connection, std::string& text);

  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  Reply reply_;
  std::function<Reply(const RecordedRequest&)> answer_;  // when set, in place of reply_
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 that is taken but not listening: connecting is refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string Url() const;
  int Port() const { return port_; }

 private:
  int port_ = 0;  // before fd_: binding sets it
  int fd_ = -1;
};

}  // namespace kvt::sharetest
