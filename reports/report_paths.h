#pragma once
// Where the reports of a log go: beside it, named after it.

#include <string>

namespace kvt {

struct ReportPaths {
  std::string reportPath;  // .tlm
  std::string csvPath;     // .csv
};

// The log's folder + its file name up to the first "." + ".tlm" / ".csv".
// Dots in folder names do not count; a name without "." gets the extension
// appended (pass1.2008.kss -> pass1.tlm, data/my.logs/p -> data/my.logs/p.tlm).
ReportPaths ReportPathsFor(const std::string& logPath);

// True when `reportPath` names the log file itself (same text or same file).
bool IsSameFile(const std::string& logPath, const std::string& reportPath);

}  // namespace kvt
