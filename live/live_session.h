#pragma once
// A reception recorded into a log. Every data frame the modem hands over is
// appended to the log as our station writes logs (a timestamp frame with its
// reception time, then the data frame), each batch in one write, so a frame
// is never half on disk. The same bytes then go through the load:
// the records, timestamps and report files are exactly those an offline
// decode of the log gives.
//
// An existing log is kept and appended to (a station records several passes
// into one): the load first reads what it holds, which rebuilds its reports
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
#include "load/load_host.h"
#include "load/log_loader.h"

namespace kvt {

class LiveSession {
 public:
  LiveSession(LogFramer& framer, LoadHost& host);

  // Opens the log (created when missing) and reads what it holds through the
  // load; an empty path records nothing. The reason in our words when the
  // log cannot be used: a symbolic link, not a regular file, recorded into
  // by another program, not a KISS log (it holds bytes but does not begin
  // with FEND, or a frame passes 512 positions), or a failure of the system.
  //
  // The log's reports are made anew from what it holds, and replace the old
  // ones only once it was read to its end: when the host stops the reading
  // (Interrupted()), they stay as they were. A log that ends inside a frame
  // is mended before anything is appended (see torn_log.h); TakeNotes()
  // then says what was done.
  std::optional<std::string> Open(const std::string& logPath);

  // The host stopped the reading of what the log held: nothing may be received.
  bool Interrupted() const { return loader_.Summary().result == LoadResult::Interrupted; }
  // What Open did to the log that the user should know, in our words; each note once.
  std::vector<std::string> TakeNotes();

  // Adds a received data frame: its reception time and its AX.25 bytes.
  // False for a frame longer than a log frame can hold
  // (kMaxLoggedAx25Bytes): it is not recorded, so that the log always
  // decodes and can be appended to.
  bool Add(std::int64_t receivedMs, std::span<const std::uint8_t> ax25);
  // Writes the frames added since the last commit into the log, decodes
  // them and brings the report files up to date. The failure when the log
  // cannot be written (nothing of the batch is then in it, nor decoded), or
  // when the load has stopped: the reception cannot go on.
  std::optional<IoFailure> Commit();

  // Ends the load (the end of the log) and closes the files.
  const LoadSummary& Close();

  bool Running() const { return loader_.Running(); }
  const LoadSummary& Summary() const { return loader_.Summary(); }

 private:
  // Why the reception cannot go on once the load has stopped.
  IoFailure Stopped() const;
  // Cuts a torn frame off the log's end and closes an escape left open.
  std::optional<std::string> MendEnd();

  LogFramer& framer_;
  LogLoader loader_;
  std::vector<std::string> notes_;
  UniqueFd log_;
  std::string logPath_;
  std::vector<std::uint8_t> batch_;
  bool closed_ = false;
};

}  // namespace kvt
