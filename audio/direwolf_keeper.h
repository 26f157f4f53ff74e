#pragma once
// Dire Wolf kept running on a sound card for as long as a reception lasts:
// started again whenever it stops (1 s, 2 s, ... up to 30 s later, the wait
// starting over once it runs again), always on the same KISS port, so that
// the reception only has to connect again. Both programs step it from their
// own loop and tell its news in their own words.

#include <chrono>
#include <memory>
#include <string>

#include "audio/direwolf_modem.h"
#include "audio/direwolf_setup.h"

namespace kvt {

struct DirewolfNews {
  enum class Kind {
    None,
    Stopped,       // it stopped: `words` are its last; started again in `retryIn`
    StartedAgain,  // it runs again on the same port
    CannotStart,   // it could not be started again (`words`: why); the keeper gives up
  };
  Kind kind = Kind::None;
  std::string words;
  std::chrono::seconds retryIn{0};
};

class DirewolfKeeper {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts Dire Wolf; Direwolf()'s Error() says when it could not be.
  explicit DirewolfKeeper(DirewolfSetup setup);

  // The running Dire Wolf; none while it waits to be started again.
  DirewolfModem* Direwolf() { return direwolf_.get(); }
  int KissPort() const { return port_; }

  // Reads what Dire Wolf said, and starts it again when its time has come.
  DirewolfNews Step(Clock::time_point now);

 private:
  static constexpr std::chrono::seconds kLongestRetry{30};

  DirewolfSetup setup_;
  std::unique_ptr<DirewolfModem> direwolf_;
  int port_ = 0;
  Clock::time_point restartAt_;
  std::chrono::seconds retry_{1};
  bool gaveUp_ = false;
};

}  // namespace kvt
