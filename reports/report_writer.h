#pragma once
// The two report files of one load, open and locked for the length of the load.
//
// Both files are opened, without following a symbolic link, and locked
// before either is emptied: when one of them cannot be had, both keep what
// they hold. Text goes to the files only at frame ends (EndFrame, Flush), so
// every write ends at a block or line end and the files on disk hold whole
// frames whenever the program stops.

#include <optional>
#include <string>

#include "base/io_failure.h"
#include "base/output_file.h"
#include "reports/report_paths.h"

namespace kvt {

// Why a load writes no report files although the switch is on, in the
// program's own words rather than the system's.
enum class ReportRefusal {
  None,
  SameAsLog,  // a report path names the log itself
  Link,       // a report path is a symbolic link
  Locked,     // another load is writing the reports
};

// "a report file would be the log itself", "... is a symbolic link", ...
std::string RefusalText(ReportRefusal refusal, const std::string& path);

struct ReportStart {
  ReportRefusal refusal = ReportRefusal::None;
  std::string refusedPath;          // the file the refusal is about
  std::optional<IoFailure> failure;  // a file could not be opened or written
  bool Opened() const { return refusal == ReportRefusal::None && !failure; }
};

class ReportWriter {
 public:
  // Opens and locks both files, then empties them and writes their header lines.
  ReportStart Start(const ReportPaths& paths);

  // Both files were opened by this load and no write has failed since.
  bool ReportsOpen() const { return open_; }

  // `write` appends its text to the report's or the table's buffer.
  template <typename Write>
  void AppendReport(Write&& write) {
    if (open_) report_.AppendWith(write);
  }
  template <typename Write>
  void AppendCsv(Write&& write) {
    if (open_) csv_.AppendWith(write);
  }

  // End of a frame: the buffers go to the files once they hold enough.
  std::optional<IoFailure> EndFrame();
  // Hands everything written so far to the files: they are complete on disk.
  std::optional<IoFailure> Flush();
  // Flushes, unlocks and closes both files.
  std::optional<IoFailure> Finish();

 private:
  std::optional<IoFailure> Fail(std::optional<IoFailure> failure);

  OutputFile report_;
  OutputFile csv_;
  bool open_ = false;
};

}  // namespace kvt
