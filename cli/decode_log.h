#pragma once
// One log of the command line: the loading pass, then its summary line or
// JSON object on standard output and its file failures on standard error.

#include <string>

#include "cli/output_stream.h"

namespace kvt::cli {

struct RunSettings {
  bool writeReports = true;
  bool json = false;
  std::string comment;      // the "Call" column
  std::string decimalMark;  // of the user's locale
};

enum class LogOutcome {
  Loaded,      // the end of the log was reached, every file operation succeeded
  NoKissFile,  // a frame passed 512 positions
  FileFailed,  // the log or a report file could not be opened, read or written
};

// Loads `log` into a decoding state of its own, so nothing of an earlier log
// reaches it, and tells the user the outcome.
LogOutcome DecodeLog(const std::string& log, const RunSettings& settings, OutputStream& out);

// The exit status a log outcome asks for; the highest of all logs wins.
int ExitStatusOf(LogOutcome outcome);

// "zevorin-kvt-decode: <what>: <text>" on standard error.
void PrintError(const std::string& what, const std::string& text);

}  // namespace kvt::cli
