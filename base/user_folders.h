#pragma once
// The program's own folders among the user's, as the XDG base directories
// name them: $XDG_CONFIG_HOME (else ~/.config) and $XDG_DATA_HOME (else
// ~/.local/share), each with "zevorin-kvt" below it. Empty when neither the
// variable nor HOME is set.

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/program.h"

namespace kvt {

inline std::string ProgramFolderUnder(const char* variable, std::string_view belowHome) {
  std::string base;
  if (const char* set = std::getenv(variable); set && *set) {
    base = set;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + std::string(belowHome);
  } else {
    return {};
  }
  return base + "/" + std::string(kWindowProgramName);
}

inline std::string ProgramConfigFolder() { return ProgramFolderUnder("XDG_CONFIG_HOME", "/.config"); }
inline std::string ProgramDataFolder() { return ProgramFolderUnder("XDG_DATA_HOME", "/.local/share"); }

}  // namespace kvt
