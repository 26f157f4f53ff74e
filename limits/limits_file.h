#pragma once
// limits.ini on disk: where it lives, and reading it whole or not at all.
// The window and `zevorin-kvt-archive check` read it here alike.

#include <cstddef>
#include <string>

#include "limits/channel_limits.h"

namespace kvt {

// Largest file read as limits: anything bigger is no limits file.
inline constexpr std::size_t kMaxLimitsFileBytes = 1 << 20;

struct LimitsFile {
  bool found = false;  // something is there, whether or not it could be taken
  Limits limits{};     // none unless the whole file was taken
  std::string error;   // why it was not taken, naming the line where there is one; "" when it was
};

// The limits of the file at `path`. A file larger than kMaxLimitsFileBytes,
// or one with a line that cannot be taken, gives no limits at all: a file is
// never read in part. No file there: not found, and no error.
LimitsFile ReadLimitsFile(const std::string& path);

// $XDG_CONFIG_HOME/zevorin-kvt/limits.ini (~/.config/zevorin-kvt/limits.ini).
std::string DefaultLimitsPath();

}  // namespace kvt
