#pragma once
// A reception recorded into a log. Every data frame the modem hands over is
// appended to the log as our station writes logs (a timestamp frame with its
// reception time, then the data frame), each batch in one write, so a frame
// is never half on disk. The same bytes then go through the loading pass:
// the records, timestamps and report files are exactly those an offline
// decode of the log gives.
//
// An existing log is kept and appended to (a station records several passes
// into one): the pass first reads what it holds, which rebuilds its reports
// from the whole log, then goes on with the frames as they come.
//
// Without a log, the frames are decoded only (no reports).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/io_failure.h"
#include "base/unique_fd.h"
#include "decoder/log_framer.h"
#include "pass/load_host.h"
#include "pass/load_pass.h"

namespace kvt {

class LiveSession {
 public:
  LiveSession(LogFramer& framer, LoadHost& host);

  // Opens the log (created when missing) and reads what it holds through the
  // pass; an empty path records nothing. The reason in our words when the
  // log cannot be used: not a regular file, recorded into by another
  // program, not a KISS log, or a failure of the system.
  std::optional<std::string> Open(const std::string& logPath);

  // Adds a received data frame: its reception time and its AX.25 bytes.
  void Add(std::int64_t receivedMs, std::span<const std::uint8_t> ax25);
  // Writes the frames added since the last commit into the log, decodes
  // them and brings the report files up to date. The failure when the log
  // cannot be written: nothing of the batch is then in it, nor decoded.
  std::optional<IoFailure> Commit();

  // Ends the pass (the end of the log) and closes the files.
  const LoadSummary& Close();

  bool Running() const { return pass_.Running(); }
  const LoadSummary& Summary() const { return pass_.Summary(); }

 private:
  LoadPass pass_;
  UniqueFd log_;
  std::string logPath_;
  std::vector<std::uint8_t> batch_;
  bool closed_ = false;
};

}  // namespace kvt
