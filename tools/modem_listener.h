#pragma once
// A modem's KISS TCP port on 127.0.0.1, for the programs that stand in for a
// modem: kvt-replay, the benchmarks and the tests' KISS server. It listens;
// each program that connects gets its own descriptor, TCP_NODELAY set so
// that each frame leaves as it is sent.

#include <chrono>
#include <cstdint>
#include <span>

#include "base/unique_fd.h"

namespace kvt::tools {

class ModemListener {
 public:
  // Listens on 127.0.0.1:`port` (0: one the system picks). Throws
  // std::runtime_error with the system's words when it cannot.
  explicit ModemListener(int port = 0);

  int Port() const { return port_; }

  // Waits for a program to connect (a negative timeout: as long as it
  // takes); the connection, or an invalid descriptor when none came.
  UniqueFd Accept(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

  // Stops listening (connections are refused), and listens again on the same port.
  void Stop() { listener_.Reset(); }
  void Listen();

 private:
  UniqueFd listener_;
  int port_ = 0;
};

// Sends all of `bytes` to a connection (blocking); false when the program went away.
bool SendAll(int fd, std::span<const std::uint8_t> bytes);

}  // namespace kvt::tools
