/*
 * Builds the one-line summary of a log load. The line has the log path, then, for a load that
 * stopped early, where it stopped, then the four counts, then the fate of the report files.
 * Counted handles plurals; Reports picks the outcome text by checking the cases in a fixed order.
 */
#include "cli/summary_line.h"

#include <cstdint>
#include <string>

namespace kvt::cli {
namespace {

// "1 telemetry record", "2 telemetry records".
std::string Counted(std::uint64_t count, std::string_view noun) {
  // Only a count of exactly 1 is singular, so a count of zero reads "0 bytes".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string Counts(const LoadSummary& summary) {
  return Counted(static_cast<std::uint64_t>(summary.recordCount), "telemetry record") + ", " +
         Counted(summary.timestampFrames, "timestamp frame") + ", " + Counted(summary.otherFrames, "other frame") +
         ", " + Counted(summary.bytesSkipped, "byte") + " skipped outside frames";
}

std::string Reports(const LoadSummary& summary, bool reportsRequested) {
  const std::string files = summary.reportPath + ", " + summary.csvPath;
  // --no-reports is checked first, then a refusal, then success. A non-empty report path without
  // success means the files were made but a write failed.
  if (!reportsRequested) return "no reports (--no-reports)";
  if (summary.reportsRefused != ReportRefusal::None) {
    return "no reports written: " + RefusalText(summary.reportsRefused, summary.refusedPath);
  }
  if (summary.reportsWritten) return "reports written: " + files;
  if (!summary.reportPath.empty()) return "reports incomplete, a write failed: " + files;
  return "no reports written: they could not be created";
}

}  // namespace

std::string SummaryLine(const std::string& log, const LoadSummary& summary, bool reportsRequested) {
  std::string line = log + ": ";
  // Either stop case puts its position before the counts, as in "a.log: interrupted after byte
  // 4096; before it: 3 telemetry records, …".
  if (summary.result == LoadResult::NoKissFile) {
    line += std::string(kNoKissFile) + " (a frame passed 512 positions at byte offset " +
            std::to_string(summary.abortOffset) + "); before it: ";
  } else if (summary.result == LoadResult::Interrupted) {
    line += "interrupted after byte " + std::to_string(summary.bytesRead) + "; before it: ";
  }
  return line + Counts(summary) + "; " + Reports(summary, reportsRequested);
}

std::string UnreadableLine(const std::string& log, const std::string& systemText) {
  return log + ": not read: " + systemText;
}

}  // namespace kvt::cli
