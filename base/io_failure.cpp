#include "base/io_failure.h"

#include <cerrno>
#include <cstring>

namespace kvt {

IoFailure LastIoFailure(const std::string& path) {
  const int error = errno;
  return IoFailure{path, error, std::strerror(error)};
}

}  // namespace kvt
