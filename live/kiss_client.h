#pragma once
// A TCP connection to a modem's KISS port that keeps itself up: a connection
// refused or lost is tried again after a growing delay, 1 s doubling to 30 s.
//
// It never blocks: the program's event loop (poll on the command line, the
// window's own) watches Fd() for Events(), and calls Step() when the
// descriptor is ready or Deadline() has come. One engine serves both
// programs this way.
//
// States:
//   Resolving   the host's name is looked up in a thread of its own (see NameLookup)
//   Connecting  a non-blocking connect is under way (to each address of the host in turn)
//   Connected   bytes are read as they come
//   Waiting     until the next try

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "live/name_lookup.h"

namespace kvt {

using Clock = std::chrono::steady_clock;

// What the connection tells its owner.
class LinkListener {
 public:
  virtual ~LinkListener() = default;
  virtual void OnConnected() = 0;
  virtual void OnBytes(std::span<const std::uint8_t> bytes) = 0;
  // Refused or lost (`why`, in the system's words or ours); the next try comes after `retryIn`.
  virtual void OnLost(const std::string& why, std::chrono::seconds retryIn) = 0;
};

enum class LinkState { Resolving, Connecting, Connected, Waiting };

class KissClient {
 public:
  KissClient(std::string host, std::string port, LinkListener& listener, Resolver resolver = SystemLookup);

  // Begins the first connection now.
  void Start();

  LinkState State() const { return state_; }
  // The descriptor to watch, and for what; -1 while waiting.
  int Fd() const { return state_ == LinkState::Resolving ? lookup_->Fd() : fd_.Get(); }
  short Events() const { return state_ == LinkState::Connecting ? POLLOUT : POLLIN; }
  // When Step() must run even if the descriptor is quiet: the next try, or
  // the end of a lookup or a connection attempt.
  Clock::time_point Deadline() const { return deadline_; }

  // The descriptor reported `revents`, or (revents 0) the deadline may have come.
  void Step(short revents, Clock::time_point now);

  const std::string& Host() const { return host_; }
  const std::string& Port() const { return port_; }

 private:
  void Connect(Clock::time_point now);
  void ConnectTo(LookupAnswer answer, Clock::time_point now);
  bool TryNextAddress(Clock::time_point now);
  void Lose(const std::string& why, Clock::time_point now);

  std::string host_;
  std::string port_;
  LinkListener& listener_;
  Resolver resolver_;
  LinkState state_ = LinkState::Waiting;
  std::unique_ptr<NameLookup> lookup_;  // while resolving
  UniqueFd fd_;
  std::vector<std::vector<std::uint8_t>> addresses_;  // sockaddr bytes of the host, tried in turn
  std::size_t nextAddress_ = 0;
  std::string lastFailure_;
  std::chrono::seconds delay_{1};
  Clock::time_point deadline_ = Clock::time_point::max();
  std::vector<std::uint8_t> buffer_;
};

}  // namespace kvt
