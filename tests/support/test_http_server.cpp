#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace kvt::sharetest {
namespace {

// A socket bound to 127.0.0.1 on `port`, or on a free one when it is 0; returns the port through `port`.
int BoundSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  // getsockname reads back the port the system picked when `port` was 0.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind to 127.0.0.1");
  }
  // `port` is passed by reference, which RefusingPort relies on by declaring port_ before fd_.
  port = ntohs(address.sin_port);
  return fd;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Both ends lose spaces and tabs: " \tabc " gives "abc", and an all-blank text gives an empty
  // one.
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Method, path and headers of the head before "\r\n\r\n".
RecordedRequest ParseHead(const std::string& head) {
  RecordedRequest request;
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart < head.size()) {
    std::size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    if (first) {
      const std::size_t space = line.find(' ');
      request.method = line.substr(0, space);
      // From "POST /api/telemetry/ HTTP/1.1" the method is "POST" and the path is what lies
      // between the first and second spaces.
      request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
      first = false;
    } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
      // Header names are lower-cased and values trimmed; a repeated header keeps its last value,
      // and lines without a colon are skipped.
      request.headers[Lower(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
    }
    lineStart = lineEnd + 2;
  }
  return request;
}

void SendAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE; on any error
    // the rest is dropped.
    const ssize_t sent = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += static_cast<std::size_t>(sent);
  }
}

}  // namespace

TestHttpServer::TestHttpServer(int port) : port_(port) {
  listenFd_ = BoundSocket(port_);
  if (::listen(listenFd_, 16) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("cannot listen");
  thread_ = std::thread(&TestHttpServer::Serve, this);
}

TestHttpServer::~TestHttpServer() {
  const char stop = 's';
  (void)!::write(stopPipe_[1], &stop, 1);
  thread_.join();
  ::close(listenFd_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string TestHttpServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/telemetry/"; }

std::string TestHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestHttpServer::AnswerWith(const Reply& reply) {
  std::lock_guard lock(mutex_);
  reply_ = reply;
  answer_ = nullptr;
}

void TestHttpServer::AnswerBy(std::function<Reply(const RecordedRequest&)> answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> TestHttpServer::DeliveredBodies() const {
  std::vector<std::string> bodies;
  for (const RecordedRequest& request : Requests()) {
    // Silent replies are recorded with status 0, so they never count as delivered.
    if (request.answeredStatus >= 200 && request.answeredStatus < 300) bodies.push_back(request.body);
  }
  return bodies;
}

bool TestHttpServer::WaitForRequests(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked under the lock, so requests that came before the call count too.
  return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= count; });
}

void TestHttpServer::Serve() {
  while (true) {
    pollfd watched[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    // Stop is checked before accept, so a connection still pending at shutdown is not served.
    if (watched[1].revents != 0) return;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Handle(connection);
    ::close(connection);
  }
}

bool TestHttpServer::ReadMore(int connection, std::string& text) {
  pollfd watched[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  // No timeout: it waits for data, the client's close, or the stop.
  if (::poll(watched, 2, -1) <= 0 || watched[1].revents != 0) return false;
  char buffer[4096];
  const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
  if (count <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(count));
  return true;
}

void TestHttpServer::Handle(int connection) {
  std::string text;
  std::size_t headEnd = std::string::npos;
  while ((headEnd = text.find("\r\n\r\n")) == std::string::npos) {
    if (!ReadMore(connection, text)) return;
  }
  RecordedRequest request = ParseHead(text.substr(0, headEnd));
  // A request without Content-Length is taken as having no body.
  const std::size_t length = std::stoul(request.headers.count("content-length") ? request.headers["content-length"] : "0");
  // The 4 skips the blank line: a head ending at 100 with length 20 needs 124 bytes in `text`.
  while (text.size() < headEnd + 4 + length) {
    if (!ReadMore(connection, text)) return;
  }
  request.body = text.substr(headEnd + 4, length);

  Reply reply;
  {
    std::lock_guard lock(mutex_);
    // The callback runs with mutex_ held, which is why it must not call back into the server.
    reply = answer_ ? answer_(request) : reply_;
    request.answeredStatus = reply.silent ? 0 : reply.status;
    requests_.push_back(request);
  }
  // Notified after the lock is released, so the woken waiter can take it at once.
  arrived_.notify_all();
  if (reply.silent) {
    std::string ignored;
    // Reads and discards until the client closes or the server stops, so the client gets no answer
    // and has to give up.
    while (ReadMore(connection, ignored)) {
    }
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\nContent-Type: " +
                     reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const std::string& header : reply.headers) head += header + "\r\n";
  // Serve closes the connection after Handle returns, so each connection carries one request and
  // one reply.
  SendAll(connection, head + "Connection: close\r\n\r\n" + reply.body);
}

// port_ is declared before fd_, so BoundSocket sets it before fd_ is initialised.
RefusingPort::RefusingPort() : fd_(BoundSocket(port_)) {}

RefusingPort::~RefusingPort() { ::close(fd_); }

std::string RefusingPort::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/telemetry/"; }

}  // namespace kvt::sharetest
