/*
 * Builds an IoFailure from the current errno and its strerror text.
 */
#include "base/io_failure.h"

#include <cerrno>
#include <cstring>

namespace kvt {

IoFailure LastIoFailure(const std::string& path, IoOperation operation) {
  const int error = errno;
  return IoFailure{path, error, std::strerror(error), operation};
}

}  // namespace kvt
