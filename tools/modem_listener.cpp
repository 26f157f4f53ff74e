/*
 * A loopback TCP listener plus a send loop. Listen opens, binds and listens, then reads the bound
 * port back, so a port of 0 becomes the real port for later calls. Stop closes the socket, and
 * calling Listen again reuses port_. Accept waits with poll before accepting, and SendAll loops
 * until every byte has gone or sending fails.
 */
#include "tools/modem_listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kvt::tools {

ModemListener::ModemListener(int port) : port_(port) { Listen(); }

void ModemListener::Listen() {
  // CLOEXEC keeps the descriptor out of any program that is executed later.
  listener_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A port of a program just ended is taken again at once.
  const int on = 1;
  ::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The listener binds to loopback only.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  socklen_t size = sizeof address;
  // The calls short-circuit, so the first failure skips the rest.
  if (!listener_ || ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_.Get(), 4) != 0 ||
      ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // errno is saved before Reset, because the close that Reset performs could overwrite it.
    const int error = errno;
    listener_.Reset();
    throw std::runtime_error(std::strerror(error));
  }
  // Storing the bound port lets a later Stop and Listen reuse a port that the system picked.
  port_ = ntohs(address.sin_port);
}

UniqueFd ModemListener::Accept(std::chrono::milliseconds timeout) {
  pollfd waiting{listener_.Get(), POLLIN, 0};
  // A timeout (0) or a poll error, including EINTR, returns an invalid descriptor; a negative
  // timeout becomes poll's infinite wait.
  if (::poll(&waiting, 1, timeout.count() < 0 ? -1 : static_cast<int>(timeout.count())) != 1) return UniqueFd();
  UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  const int on = 1;
  if (client) ::setsockopt(client.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return client;
}

bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte send is treated as failure, which prevents an endless loop.
    if (n <= 0) return false;
    // Partial sends advance the span and send the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace kvt::tools
