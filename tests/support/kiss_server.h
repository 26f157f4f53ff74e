#pragma once
// A modem's KISS TCP port for tests: listens on 127.0.0.1 (port 0: one the
// system picks), takes one program at a time and sends it what a test says,
// all from the test's own thread.

#include <chrono>
#include <cstdint>
#include <span>

#include "base/unique_fd.h"
#include "tools/modem_listener.h"

namespace kvt::fixtures {

class KissServer {
 public:
  int Port() const { return listener_.Port(); }

  // Waits for a program to connect; false when none came in time.
  bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends to the program connected last (blocking).
  void Send(std::span<const std::uint8_t> bytes);
  // Closes the connection to it.
  void Disconnect() { client_.Reset(); }

  // Stops listening (connections are refused), and listens again on the same port.
  void StopListening() { listener_.Stop(); }
  void Listen() { listener_.Listen(); }

 private:
  tools::ModemListener listener_;
  UniqueFd client_;
};

}  // namespace kvt::fixtures
