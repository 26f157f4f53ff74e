/*
 * Resolves a host and port into raw sockaddr byte strings, either at once through getaddrinfo or
 * on a detached thread. The thread and its NameLookup share one Shared object through a
 * shared_ptr, so the object outlives whichever of them lets go last. The thread stores the answer
 * under the mutex, then writes the eventfd. The caller waits for Fd() to turn readable and then
 * calls Take().
 */
#include "live/name_lookup.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/unique_fd.h"

namespace kvt {
namespace {

// Asks for stream sockets of any family. On failure, `error` holds the getaddrinfo code and
// `failure` holds its text, with no addresses. Otherwise each sockaddr is copied byte for byte, in
// the list's order, before the list is freed.
LookupAnswer Lookup(const std::string& host, const std::string& port, int flags, int* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  LookupAnswer answer;
  *error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (*error != 0) {
    answer.failure = ::gai_strerror(*error);
    return answer;
  }
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(address->ai_addr);
    answer.addresses.emplace_back(bytes, bytes + address->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return answer;
}

}  // namespace

LookupAnswer SystemLookup(const std::string& host, const std::string& port) {
  int error = 0;
  return Lookup(host, port, 0, &error);
}

std::optional<LookupAnswer> NumericLookup(const std::string& host, const std::string& port) {
  int error = 0;
  LookupAnswer answer = Lookup(host, port, AI_NUMERICHOST | AI_NUMERICSERV, &error);
  if (error != 0) return std::nullopt;  // a name, or a service name: the full lookup tells
  return answer;
}

struct NameLookup::Shared {
  std::mutex mutex;
  std::optional<LookupAnswer> answer;
  UniqueFd ready;  // an eventfd, written once the answer is there
};

NameLookup::NameLookup(const std::string& host, const std::string& port, const Resolver& resolver)
    : shared_(std::make_shared<Shared>()) {
  // When the eventfd cannot be made, the answer is the failure at once and no thread is started.
  shared_->ready = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!shared_->ready) {
    shared_->answer = LookupAnswer{{}, std::strerror(errno)};
    return;
  }
  try {
    // Detached: the name service cannot be interrupted, and no one need wait for it.
    std::thread([shared = shared_, host, port, resolver] {
      LookupAnswer answer = resolver(host, port);
      {
        const std::lock_guard lock(shared->mutex);
        shared->answer = std::move(answer);
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(shared->ready.Get(), &one, sizeof one);
    }).detach();
  } catch (const std::system_error& error) {
    shared_->answer = LookupAnswer{{}, error.what()};
  }
}

int NameLookup::Fd() const { return shared_->ready.Get(); }

// The answer is moved out and the slot is left empty. A second call gets nothing, as does a call
// made before the thread has stored its answer.
std::optional<LookupAnswer> NameLookup::Take() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->answer, std::nullopt);
}

}  // namespace kvt
