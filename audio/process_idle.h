#pragma once
// Whether a program has done all it was given: every thread of it asleep,
// one of them waiting to read a pipe (Linux /proc).

#include <sys/types.h>

namespace kvt {

bool AsleepReadingPipe(pid_t pid);

}  // namespace kvt
