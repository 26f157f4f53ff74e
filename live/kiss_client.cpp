/*
 * Drives one TCP connection to the modem as a state machine that the owner's event loop moves
 * forward through Step. Connect uses NumericLookup's answer when it gives one. Otherwise it polls
 * a NameLookup in the Resolving state. ConnectTo then stores the addresses, and TryNextAddress
 * starts a non-blocking connect on each in turn until Step sees one complete. Every failure goes
 * through Lose, which closes everything, arms the retry deadline and doubles delay_ up to 30 s;
 * only a finished connection resets delay_ to 1 s.
 */
#include "live/kiss_client.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvt {
namespace {

// Successive retries wait 1, 2, 4, 8, 16, 30, 30 ... seconds.
constexpr std::chrono::seconds kFirstDelay{1};
constexpr std::chrono::seconds kLongestDelay{30};
// Bounds the lookup and, separately, each address's connect attempt, since TryNextAddress arms a
// fresh deadline for each address.
constexpr std::chrono::seconds kConnectTimeout{10};
constexpr std::size_t kReadSize = 64 * 1024;

std::string SystemText(int error) { return std::strerror(error); }

}  // namespace

KissClient::KissClient(std::string host, std::string port, LinkListener& listener, Resolver resolver)
    : host_(std::move(host)),
      port_(std::move(port)),
      listener_(listener),
      resolver_(std::move(resolver)),
      buffer_(kReadSize) {}

void KissClient::Start() { Connect(Clock::now()); }

void KissClient::Connect(Clock::time_point now) {
  if (std::optional<LookupAnswer> answer = NumericLookup(host_, port_)) {
    ConnectTo(std::move(*answer), now);
    return;
  }
  lookup_ = std::make_unique<NameLookup>(host_, port_, resolver_);
  if (std::optional<LookupAnswer> answer = lookup_->Take()) {  // it could not even start
    lookup_.reset();
    ConnectTo(std::move(*answer), now);
    return;
  }
  // The deadline bounds how long Step waits for the name service.
  state_ = LinkState::Resolving;
  deadline_ = now + kConnectTimeout;
}

void KissClient::ConnectTo(LookupAnswer answer, Clock::time_point now) {
  if (answer.addresses.empty()) {
    // The lookup's own failure text is preferred; the fixed text covers an answer with neither
    // addresses nor a reason.
    Lose(answer.failure.empty() ? std::string("the host has no address") : answer.failure, now);
    return;
  }
  addresses_ = std::move(answer.addresses);
  nextAddress_ = 0;
  // Cleared so that the reason Lose reports comes from this round's addresses.
  lastFailure_.clear();
  if (!TryNextAddress(now)) Lose(lastFailure_, now);
}

bool KissClient::TryNextAddress(Clock::time_point now) {
  while (nextAddress_ < addresses_.size()) {
    // nextAddress_ moves on before the attempt, so a later call from Step resumes with the
    // following address.
    const auto& bytes = addresses_[nextAddress_++];
    const auto* address = reinterpret_cast<const sockaddr*>(bytes.data());
    fd_ = UniqueFd(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd_) {
      lastFailure_ = SystemText(errno);
      continue;
    }
    // A non-blocking connect normally fails with EINPROGRESS. Even an immediate success is left
    // for Step to confirm through SO_ERROR once the socket is writable.
    if (::connect(fd_.Get(), address, static_cast<socklen_t>(bytes.size())) == 0 || errno == EINPROGRESS) {
      state_ = LinkState::Connecting;
      deadline_ = now + kConnectTimeout;
      return true;
    }
    lastFailure_ = SystemText(errno);
    fd_.Reset();
  }
  return false;
}

void KissClient::Lose(const std::string& why, Clock::time_point now) {
  lookup_.reset();
  fd_.Reset();
  state_ = LinkState::Waiting;
  // The listener is told the delay used now; delay_ doubles for the try after it, capped at
  // kLongestDelay.
  const std::chrono::seconds retryIn = delay_;
  deadline_ = now + retryIn;
  delay_ = std::min(delay_ * 2, kLongestDelay);
  // The listener is called last, so it sees state Waiting and the new deadline already in place.
  listener_.OnLost(why, retryIn);
}

void KissClient::Step(short revents, Clock::time_point now) {
  switch (state_) {
    case LinkState::Waiting:
      if (now >= deadline_) Connect(now);
      return;
    case LinkState::Resolving: {
      // The lookup is polled whenever Step runs; while there is no answer, only the deadline can
      // end this state.
      std::optional<LookupAnswer> answer = lookup_->Take();
      if (!answer) {
        if (now >= deadline_) Lose("the name service did not answer", now);
        return;
      }
      lookup_.reset();
      ConnectTo(std::move(*answer), now);
      return;
    }
    case LinkState::Connecting: {
      // revents 0 means only that the deadline may have come; before it there is nothing to do.
      if (revents == 0) {
        if (now < deadline_) return;
        lastFailure_ = "no answer";
      } else {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) {
          state_ = LinkState::Connected;
          // While connected there is no deadline, and the loop waits on the descriptor alone.
          deadline_ = Clock::time_point::max();
          delay_ = kFirstDelay;
          const int on = 1;
          ::setsockopt(fd_.Get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
          listener_.OnConnected();
          return;
        }
        lastFailure_ = SystemText(error);
      }
      // The refused socket is closed; the next address gets a fresh socket and its own deadline.
      fd_.Reset();
      if (!TryNextAddress(now)) Lose(lastFailure_, now);
      return;
    }
    case LinkState::Connected:
      if (revents == 0) return;
      // Reads until the socket would block, so no bytes are left waiting for another poll.
      for (;;) {
        const ssize_t n = ::read(fd_.Get(), buffer_.data(), buffer_.size());
        if (n > 0) {
          listener_.OnBytes({buffer_.data(), static_cast<std::size_t>(n)});
          // A listener may have been told to stop; a full buffer may have more behind it.
          if (state_ != LinkState::Connected || static_cast<std::size_t>(n) < buffer_.size()) return;
          continue;
        }
        if (n == 0) {
          Lose("the modem closed the connection", now);
        } else if (errno == EINTR) {
          continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
          Lose(SystemText(errno), now);
        }
        return;
      }
  }
}

}  // namespace kvt
