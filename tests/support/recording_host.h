#pragma once
// A load host for tests: keeps what the pass told it and lets a test act at
// each yield, as a user would during a load.

#include <functional>
#include <string>
#include <vector>

#include "decoder/decoding_state.h"
#include "decoder/load_host.h"

namespace kvt::fixtures {

class RecordingHost : public LoadHost {
 public:
  bool reportSwitch = true;
  std::string comment;
  std::string decimalMark = ".";
  // Called at every yield with the number of the frame just handled (1-based).
  std::function<void(int frame)> onYield;
  // Called at every read of the report switch; may change it.
  std::function<void()> onSwitchRead;

  std::vector<std::string> events;  // LoadStarted, route texts, LoadFinished, LoadAborted
  std::vector<IoFailure> failures;
  std::vector<std::string> skippedReports;
  int yields = 0;

  bool ReportSwitchOn() override {
    if (onSwitchRead) onSwitchRead();
    return reportSwitch;
  }
  std::string_view Comment() override { return comment; }
  std::string DecimalMark() override { return decimalMark; }
  void LoadStarted() override { events.push_back("LoadStarted"); }
  void ShowRoute(std::string_view route) override {
    if (events.empty() || events.back() != route) events.emplace_back(route);
  }
  void Yield() override {
    ++yields;
    if (onYield) onYield(yields);
  }
  void LoadFinished(const DecodingState&) override { events.push_back("LoadFinished"); }
  void LoadAborted() override { events.push_back("LoadAborted"); }
  void IoFailed(const IoFailure& failure) override { failures.push_back(failure); }
  void ReportsSkipped(const std::string& path) override { skippedReports.push_back(path); }
};

}  // namespace kvt::fixtures
