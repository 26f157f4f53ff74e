#pragma once
// A file operation that failed, in the system's words.

#include <string>

namespace kvt {

// What was being done to the file, for the user's message.
enum class IoOperation { Unknown, Open, Read, Create, Write };

struct IoFailure {
  std::string path;
  int errorNumber = 0;      // errno; 0 when the system saw no fault (the file is of the wrong kind)
  std::string systemText;   // strerror of errorNumber, or our words when errorNumber is 0
  IoOperation operation = IoOperation::Unknown;
};

// The failure of the last system call on `path` (reads errno).
IoFailure LastIoFailure(const std::string& path, IoOperation operation = IoOperation::Unknown);

}  // namespace kvt
