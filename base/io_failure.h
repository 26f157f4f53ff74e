#pragma once
// A file operation that failed, in the system's words.

#include <string>

namespace kvt {

struct IoFailure {
  std::string path;
  int errorNumber = 0;      // errno
  std::string systemText;   // strerror of errorNumber
};

// The failure of the last system call on `path` (reads errno).
IoFailure LastIoFailure(const std::string& path);

}  // namespace kvt
