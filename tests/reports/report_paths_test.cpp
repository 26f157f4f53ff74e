#include "reports/report_paths.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

TEST(ReportPaths, BesideTheLogNamedUpToTheFirstDot) {
  struct Case {
    const char* log;
    const char* report;
    const char* csv;
  };
  const Case cases[] = {
      {"/logs/pass1.kss", "/logs/pass1.tlm", "/logs/pass1.csv"},
      {"/my.logs/pass1.kss", "/my.logs/pass1.tlm", "/my.logs/pass1.csv"},  // dots in folders do not count
      {"/logs/pass1.2008.kss", "/logs/pass1.tlm", "/logs/pass1.csv"},
      {"/logs/pass1", "/logs/pass1.tlm", "/logs/pass1.csv"},                // no dot: appended
      {"/my.logs/pass1", "/my.logs/pass1.tlm", "/my.logs/pass1.csv"},
      {"pass1.kss", "pass1.tlm", "pass1.csv"},                              // relative, no folder
      {"./pass1.kss", "./pass1.tlm", "./pass1.csv"},
      {"/logs/pass.tlm", "/logs/pass.tlm", "/logs/pass.csv"},               // the log itself: the pass skips
  };
  for (const Case& c : cases) {
    const ReportPaths paths = ReportPathsFor(c.log);
    EXPECT_EQ(paths.reportPath, c.report) << c.log;
    EXPECT_EQ(paths.csvPath, c.csv) << c.log;
  }
}

}  // namespace
}  // namespace kvt
