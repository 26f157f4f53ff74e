/*
 * Accepts one program at a time from the listener and sends it a test's bytes, throwing when a
 * send falls short.
 */
#include "support/kiss_server.h"

#include <stdexcept>

namespace kvt::fixtures {

bool KissServer::Accept(std::chrono::milliseconds timeout) {
  client_ = listener_.Accept(timeout);
  return client_.Valid();
}

void KissServer::Send(std::span<const std::uint8_t> bytes) {
  if (!tools::SendAll(client_.Get(), bytes)) throw std::runtime_error("the test's KISS server cannot send");
}

}  // namespace kvt::fixtures
