#include "support/kiss_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kvt::fixtures {

KissServer::KissServer() { Listen(); }

void KissServer::Listen() {
  listener_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  socklen_t size = sizeof address;
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_.Get(), 4) != 0 ||
      ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("the test's KISS server cannot listen");
  }
  port_ = ntohs(address.sin_port);
}

bool KissServer::Accept(std::chrono::milliseconds timeout) {
  pollfd waiting{listener_.Get(), POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return false;
  client_ = UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  const int on = 1;
  ::setsockopt(client_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return client_.Valid();
}

void KissServer::Send(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(client_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the test's KISS server cannot send");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

}  // namespace kvt::fixtures
