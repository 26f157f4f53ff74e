#pragma once
// A load host for tests: keeps what the pass told it, the decoded records
// included, and lets a test act at each yield, as a user would during a load.

#include <functional>
#include <string>
#include <vector>

#include "decoder/record_table.h"
#include "load/load_host.h"
#include "load/load_summary.h"

namespace kvt::fixtures {

class RecordingHost : public LoadHost {
 public:
  bool reportSwitch = true;
  std::string comment;
  std::string decimalMark = ".";
  // Called at every yield with the number of the yield (1-based); may ask to stop.
  std::function<LoadControl(int yield)> onYield;
  // Called at every read of the report switch; may change it.
  std::function<void()> onSwitchRead;

  std::vector<std::string> events;  // LoadStarted, route texts, LoadEnded
  std::vector<IoFailure> failures;
  std::vector<std::pair<ReportRefusal, std::string>> refusals;
  RecordTable records;              // what the pass handed over, in order
  std::vector<int> slots;
  int yields = 0;

  bool ReportSwitchOn() override {
    if (onSwitchRead) onSwitchRead();
    return reportSwitch;
  }
  std::string_view Comment() override { return comment; }
  std::string DecimalMark() override { return decimalMark; }
  void LoadStarted() override {
    events.push_back("LoadStarted");
    records.Clear();
    slots.clear();
  }
  void ShowRoute(std::string_view route) override {
    if (events.empty() || events.back() != route) events.emplace_back(route);
  }
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    slots.push_back(slot);
    records.Append(payload, timestamp);
  }
  LoadControl Yield() override {
    ++yields;
    return onYield ? onYield(yields) : LoadControl::Continue;
  }
  void LoadEnded(const LoadSummary&) override { events.push_back("LoadEnded"); }
  void IoFailed(const IoFailure& failure) override { failures.push_back(failure); }
  void ReportsRefused(ReportRefusal refusal, const std::string& path) override { refusals.emplace_back(refusal, path); }
};

}  // namespace kvt::fixtures
