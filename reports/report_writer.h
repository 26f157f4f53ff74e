#pragma once
// The two report files of one load, open and locked for the length of the load.
//
// Both files are opened, without following a symbolic link, and locked
// before either is emptied: when one of them cannot be had, both keep what
// they hold. Text goes to the files only at frame ends (EndFrame, Flush), so
// every write ends at a block or line end and the files on disk hold whole
// frames whenever the program stops. The writing itself happens in the
// background (BackgroundWriter) while the load goes on.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "base/background_writer.h"
#include "base/io_failure.h"
#include "base/text_chunk.h"
#include "base/unique_fd.h"
#include "reports/report_paths.h"

namespace kvt {

// Why a load writes no report files although the switch is on, in the
// program's own words rather than the system's.
enum class ReportRefusal {
  None,
  SameAsLog,  // a report path names the log itself
  SameAsInput,  // a report path names another file the run reads (an export being imported, a log)
  Link,       // a report path is a symbolic link
  Locked,     // another load is writing the reports
};

// "a report file would be the log itself", "... is a symbolic link", ...
std::string RefusalText(ReportRefusal refusal, const std::string& path);

struct ReportStart {
  ReportRefusal refusal = ReportRefusal::None;
  std::string refusedPath;           // the file the refusal is about
  std::optional<IoFailure> failure;  // a file could not be opened or written
  bool Opened() const { return refusal == ReportRefusal::None && !failure; }
};

class ReportWriter {
 public:
  ReportWriter();
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // Opens and locks both files, then empties them and writes their header lines.
  ReportStart Start(const ReportPaths& paths);

  // Both files were opened by this load and no write has failed since.
  bool ReportsOpen() const { return open_; }

  // `write(out)` writes at most `maxSize` bytes of text at `out`, the end of
  // the report's or the table's buffer, and returns the end of what it wrote.
  template <typename Write>
  void WriteReport(std::size_t maxSize, Write&& write) {
    if (open_) report_.text.Commit(write(report_.text.Claim(maxSize)));
  }
  template <typename Write>
  void WriteCsv(std::size_t maxSize, Write&& write) {
    if (open_) csv_.text.Commit(write(csv_.text.Claim(maxSize)));
  }

  // End of a frame: the text goes to the files once there is enough of it.
  std::optional<IoFailure> EndFrame() {
    if (!open_ || report_.text.Size() + csv_.text.Size() < kWriteThreshold) return std::nullopt;
    return HandOver();
  }
  // Everything written so far is in the files when this returns.
  std::optional<IoFailure> Flush();
  // Flushes, unlocks and closes both files.
  std::optional<IoFailure> Finish();

 private:
  // Text goes to the files in pieces of about this size.
  static constexpr std::size_t kWriteThreshold = 1024 * 1024;
  // A piece of either file: the threshold and the frame that passed it.
  static constexpr std::size_t kChunkRoom = 2 * kWriteThreshold;

  struct File {
    UniqueFd fd;
    std::string path;
    TextChunk text;
  };
  std::optional<IoFailure> HandOver();
  std::optional<IoFailure> Fail(std::optional<IoFailure> failure);
  void Close();

  File report_;
  File csv_;
  bool open_ = false;
  std::unique_ptr<BackgroundWriter> writer_;  // while the files are open
};

}  // namespace kvt
