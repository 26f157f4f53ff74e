#include "limits/limits_file.h"

#include <cstdlib>

namespace kvt {

std::string DefaultLimitsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/zevorin-kvt/limits.ini";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/zevorin-kvt/limits.ini";
  return {};
}

}  // namespace kvt
