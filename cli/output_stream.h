#pragma once
// Standard output, checked: a full disk or a closed pipe is a failure the
// exit status must show.

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/io_failure.h"

namespace kvt::cli {

class OutputStream {
 public:
  explicit OutputStream(std::FILE* file) : file_(file) {}

  void Write(std::string_view text);
  // Flushes; the first failure since the start, if any.
  std::optional<IoFailure> Finish();

 private:
  std::FILE* file_;
  std::optional<IoFailure> failure_;
};

}  // namespace kvt::cli
