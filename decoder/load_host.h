#pragma once
// How a loading pass reaches the program that runs it (the window or the
// command line). Every call has a do-nothing default.

#include <string>
#include <string_view>

#include "decoder/io_failure.h"

namespace kvt {

struct DecodingState;

class LoadHost {
 public:
  virtual ~LoadHost() = default;

  // The report switch; read at the start of a load and before each block and line.
  virtual bool ReportSwitchOn() { return true; }
  // The comment for the "Call" column, read as each CSV line is written.
  virtual std::string_view Comment() { return {}; }
  // The decimal mark of the user's locale for the report files.
  virtual std::string DecimalMark() { return "."; }

  // The log is open and the pass begins (busy pointer).
  virtual void LoadStarted() {}
  // Route of a telemetry frame ("ZVORIN -> RADIRO") or "no kiss file".
  virtual void ShowRoute(std::string_view /*route*/) {}
  // Asked after every frame: should the user interface run now? A host may
  // say no to most frames to keep large loads fast.
  virtual bool YieldDue() { return true; }
  // Let the user interface run. The record table holds the records counted so
  // far, and the report files on disk hold every frame handled so far.
  virtual void Yield() {}
  // The pass reached the end of the log.
  virtual void LoadFinished(const DecodingState& /*state*/) {}
  // The pass ended with "no kiss file" (already shown as the route).
  virtual void LoadAborted() {}

  // A file could not be opened, read or written. The pass goes on where it can.
  virtual void IoFailed(const IoFailure& /*failure*/) {}
  // The report path is the log itself: this load writes no report files.
  virtual void ReportsSkipped(const std::string& /*reportPath*/) {}
};

}  // namespace kvt
