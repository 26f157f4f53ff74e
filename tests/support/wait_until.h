#pragma once
// Waiting for the sharer's worker thread in tests: a bounded wait, never an
// assertion about speed.

#include <chrono>
#include <thread>

namespace kvt::sharetest {

// true as soon as `condition` holds; false after a generous while.
template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kvt::sharetest
