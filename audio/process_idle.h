#pragma once
// Whether a program has done all it was given: every thread of it asleep,
// one of them waiting to read a pipe (Linux /proc). Asked thousands of times
// a run, so each thread's files stay open and are read again in place.

#include <sys/types.h>

#include <map>

#include "base/unique_fd.h"

namespace kvt {

class ProcessIdle {
 public:
  explicit ProcessIdle(pid_t pid) : pid_(pid) {}
  bool AsleepReadingPipe();

 private:
  struct ThreadFiles {
    UniqueFd stat;
    UniqueFd wchan;
  };
  pid_t pid_;
  std::map<long, ThreadFiles> threads_;
};

}  // namespace kvt
