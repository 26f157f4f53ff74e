#pragma once
// One log of the command line: the load, then its summary line or
// JSON object on standard output and its file failures on standard error.

#include <string>
#include <vector>

#include "cli/output_stream.h"
#include "load/load_summary.h"

namespace kvt {
class ArchiveStore;
}

namespace kvt::cli {

struct RunSettings {
  bool writeReports = true;
  bool json = false;
  std::string comment;      // the "Call" column
  std::string decimalMark;  // of the user's locale
  std::vector<std::string> filesRead;  // the export and the logs: no report goes over one
  ArchiveStore* archive = nullptr;  // --archive: the records go there too
};

// Loads `log` with a framer of its own, so nothing of an earlier log reaches
// it, and tells the user the outcome.
LoadSummary DecodeLog(const std::string& log, const RunSettings& settings, OutputStream& out);

// "zevorin-kvt-decode: <what>: <text>" on standard error.
void PrintError(const std::string& what, const std::string& text);

}  // namespace kvt::cli
