#pragma once
// The human-readable line that tells a user what a log held.

#include <string>

#include "load/load_summary.h"

namespace kvt::cli {

// One line, without its line end: the counts of the load, or where it
// stopped being a KISS log, and what became of the report files.
std::string SummaryLine(const std::string& log, const LoadSummary& summary, bool reportsRequested);

// The line for a log that could not be opened.
std::string UnreadableLine(const std::string& log, const std::string& systemText);

}  // namespace kvt::cli
