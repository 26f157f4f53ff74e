#pragma once
// How a load reaches the command line: the options stand in for the
// window's report switch and comment box; failures are kept for the caller.

#include <string>
#include <vector>

#include "decoder/load_host.h"

namespace kvt::cli {

class CliHost : public LoadHost {
 public:
  CliHost(bool writeReports, std::string comment, std::string decimalMark)
      : writeReports_(writeReports), comment_(std::move(comment)), decimalMark_(std::move(decimalMark)) {}

  bool ReportSwitchOn() override { return writeReports_; }
  std::string_view Comment() override { return comment_; }
  std::string DecimalMark() override { return decimalMark_; }
  void IoFailed(const IoFailure& failure) override { failures_.push_back(failure); }
  // Nothing runs between frames here, so the pass need not stop to flush the
  // reports for it; they are complete when the load ends.
  bool YieldDue() override { return false; }

  // Every file failure of the load, in order.
  const std::vector<IoFailure>& Failures() const { return failures_; }

 private:
  bool writeReports_;
  std::string comment_;
  std::string decimalMark_;
  std::vector<IoFailure> failures_;
};

}  // namespace kvt::cli
