#pragma once
// How a load reaches the program that runs it (the window or the
// command line). Every call has a do-nothing default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_failure.h"
#include "decoder/telemetry_record.h"
#include "reports/report_writer.h"

namespace kvt {

struct LoadSummary;

// What a host answers when the load yields to it.
enum class LoadControl { Continue, Stop };

class LoadHost {
 public:
  virtual ~LoadHost() = default;

  // The report switch; read at the start of a load and before each block and line.
  virtual bool ReportSwitchOn() { return true; }
  // The comment for the "Call" column, read as each CSV line is written.
  virtual std::string_view Comment() { return {}; }
  // Other files the run reads (an export being imported, the logs still to
  // come): no report is ever written over one of them.
  virtual std::vector<std::string> FilesRead() { return {}; }
  // The decimal mark of the user's locale for the report files.
  virtual std::string DecimalMark() { return "."; }

  // The log is open and the load begins (busy pointer).
  virtual void LoadStarted() {}
  // Route of a telemetry frame ("ZVORIN -> RADIRO") or "no kiss file".
  virtual void ShowRoute(std::string_view /*route*/) {}
  // A telemetry frame, decoded into slot `slot` (1, 2, ... in order) under
  // the timestamp current when it came; `timeMs`: that timestamp's time when
  // the log gave it as a number (its text is then ReceptionText of it). The
  // view lives until the call returns.
  virtual void RecordDecoded(int /*slot*/, const Payload& /*payload*/, std::string_view /*timestamp*/,
                             std::optional<std::int64_t> /*timeMs*/) {}

  // Asked after every frame and between stretches of bytes outside frames:
  // should the host run now? A host may say no most of the time to keep
  // large loads fast.
  virtual bool YieldDue() { return true; }
  // Let the host run (the window handles its events). The report files on
  // disk hold every frame handled so far. Stop ends the load at once, as
  // interrupted, with the files closed at a frame boundary.
  virtual LoadControl Yield() { return LoadControl::Continue; }

  // The load ended: at the end of the log, by "no kiss file" (already shown
  // as the route), or stopped by the host.
  virtual void LoadEnded(const LoadSummary& /*summary*/) {}

  // A file could not be opened, read or written. The load goes on where it can.
  virtual void IoFailed(const IoFailure& /*failure*/) {}
  // This load writes no report files although the switch is on, and why.
  virtual void ReportsRefused(ReportRefusal /*refusal*/, const std::string& /*path*/) {}
};

}  // namespace kvt
