/*
 * Turns a load's summary into an exit status: file failures (2) outrank "no kiss file" (1), which
 * outranks success (0).
 */
#include "load/load_summary.h"

namespace kvt {

int ExitStatusOf(const LoadSummary& summary) {
  const bool fileFailed = summary.ioFailed || summary.result == LoadResult::LogUnreadable ||
                          summary.reportsRefused == ReportRefusal::Link ||
                          summary.reportsRefused == ReportRefusal::Locked;
  if (fileFailed) return 2;
  return summary.result == LoadResult::NoKissFile ? 1 : 0;
}

}  // namespace kvt
