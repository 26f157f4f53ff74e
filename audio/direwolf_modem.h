#pragma once
// Dire Wolf as the decoder runs it: configured by us (see direwolf_setup.h),
// started as our child (see child_process.h) and watched through what it
// prints. Ending the object ends Dire Wolf and removes its configuration.
//
// It never blocks: the program's loop watches OutputFd() for POLLIN and
// calls ReadOutput(); with audio fed by us ("stdin"), AudioFd() takes the
// samples (16-bit signed, little-endian, mono, at the setup's rate).

#include <chrono>
#include <optional>
#include <string>

#include "audio/child_process.h"
#include "audio/direwolf_output.h"
#include "audio/direwolf_setup.h"
#include "audio/private_folder.h"
#include "base/unique_fd.h"

namespace kvt {

// How long Dire Wolf may take to open its audio and its KISS port.
inline constexpr std::chrono::seconds kDirewolfStartTime{15};

class DirewolfModem {
 public:
  // `kissPort`: the port of an earlier run, to start again where the reception connects; else a free one.
  explicit DirewolfModem(const DirewolfSetup& setup, std::optional<int> kissPort = std::nullopt);

  // Why it could not be started, in our words (empty when it was).
  const std::string& Error() const { return error_; }
  int KissPort() const { return kissPort_; }
  // Its KISS port takes connections: Dire Wolf says it is ready a moment
  // before it listens. (Dire Wolf sees a client come and go.)
  bool KissPortOpen() const;

  int OutputFd() const { return output_.Get(); }
  // Takes what it printed; false once it closed its output.
  bool ReadOutput();
  const DirewolfOutput& Output() const { return said_; }

  // The write end of its standard input (audio fed by us), -1 otherwise.
  int AudioFd() const { return audio_.Get(); }
  // No more audio: Dire Wolf ends once it has read the rest.
  void EndAudio() { audio_.Reset(); }

  bool Running() { return child_.Running(); }
  pid_t Pid() const { return child_.Pid(); }
  std::optional<int> ExitStatus() const { return child_.ExitStatus(); }
  // Ends it now (also done by the destructor).
  void Stop() { child_.Stop(); }

 private:
  PrivateFolder folder_;
  UniqueFd output_;
  UniqueFd audio_;
  DirewolfOutput said_;
  int kissPort_ = 0;
  std::string error_;
  ChildProcess child_;  // last: ended before the folder and pipes go
};

// What to tell the user when Dire Wolf could not be run at all.
std::string DirewolfMissingAdvice(const std::string& systemError);

}  // namespace kvt
