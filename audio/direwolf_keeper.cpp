/*
 * Keeps one DirewolfModem alive. Step polls the running one and, once it has ended or said it
 * cannot go on, drops it and schedules a restart on the saved port_. A later Step past restartAt_
 * builds the new modem, and a failed build stops all further retries.
 */
#include "audio/direwolf_keeper.h"

#include <algorithm>
#include <utility>

namespace kvt {

DirewolfKeeper::DirewolfKeeper(DirewolfSetup setup)
    : setup_(std::move(setup)), direwolf_(std::make_unique<DirewolfModem>(setup_)), port_(direwolf_->KissPort()) {}

DirewolfNews DirewolfKeeper::Step(Clock::time_point now) {
  if (!direwolf_) {
    if (gaveUp_ || now < restartAt_) return {};
    direwolf_ = std::make_unique<DirewolfModem>(setup_, port_);
    if (!direwolf_->Error().empty()) {  // no longer installed, say
      DirewolfNews news{DirewolfNews::Kind::CannotStart, direwolf_->Error(), {}};
      direwolf_.reset();
      gaveUp_ = true;
      return news;
    }
    retry_ = std::chrono::seconds(1);
    return {DirewolfNews::Kind::StartedAgain, {}, {}};
  }
  direwolf_->ReadOutput();
  if (!direwolf_->Output().GaveUp() && direwolf_->Running()) return {};
  DirewolfNews news{DirewolfNews::Kind::Stopped, direwolf_->Output().LastWords(), retry_};
  direwolf_.reset();  // ended, if it still sleeps after giving up
  restartAt_ = now + retry_;
  // The waits go 1, 2, 4, 8, 16, 30, 30 s, and only a successful restart brings them back to 1 s.
  retry_ = std::min(retry_ * 2, kLongestRetry);
  return news;
}

}  // namespace kvt
