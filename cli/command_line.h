#pragma once
// The command line of zevorin-kvt-decode.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::cli {

struct CommandLine {
  enum class Action { Decode, Help, Version, UsageError };
  Action action = Action::Decode;
  bool writeReports = true;
  std::optional<std::string> comment;  // --comment TEXT; else the settings file's
  bool json = false;
  std::optional<std::string> importExport;  // --import EXPORT: the one log is written from it first
  std::vector<std::string> logs;       // in the order given
  std::string usageError;              // UsageError: what was wrong
};

// The arguments after the program name. Options may come before or after
// the logs; "--" ends the options.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

// The text of --help.
std::string UsageText();
// The text of --version.
std::string VersionText();

}  // namespace kvt::cli
