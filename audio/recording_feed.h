#pragma once
// A recording (WAV, FLAC, OGG: whatever sox reads) decoded by sox to
// samples and fed to Dire Wolf's standard input half a second at a time:
// each piece only once Dire Wolf has done with the one before (all its
// threads asleep, waiting for more). A frame Dire Wolf hands over in between
// ends in the last piece given, so its time in the recording is known within
// a quarter of a second (the piece's middle), however late the frame comes
// through the busy machine's KISS port.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/child_process.h"
#include "audio/process_idle.h"
#include "base/unique_fd.h"

namespace kvt {

inline constexpr int kRecordingRate = 48000;  // what sox gives Dire Wolf, whatever the file's rate

class RecordingFeed {
 public:
  // Starts sox on `path`; `sink` is the standard input of Dire Wolf
  // (`reader`), which the feed closes (Dire Wolf then ends) once the
  // recording and a second of silence after it are in. Error() when sox
  // could not be run.
  RecordingFeed(const std::string& path, UniqueFd sink, pid_t reader);

  const std::string& Error() const { return error_; }
  // Gives the next piece once Dire Wolf has done with the last one (the
  // caller reads the KISS port between two steps), or looks whether it has,
  // for a few milliseconds. Blocks on sox and Dire Wolf only briefly.
  void Step();
  // All of the recording is in Dire Wolf's hands (or Dire Wolf is gone).
  bool Done() const { return !sink_; }
  // sox failed: its own words.
  std::optional<std::string> SoxFailure();

  // The middle of the last piece given, in milliseconds from the recording's start.
  std::int64_t PositionMs() const { return (fedBytes_ - lastPieceBytes_ / 2) * 1000 / (2 * kRecordingRate); }

 private:
  bool ReadPiece();
  void WritePiece();

  ChildProcess sox_;
  UniqueFd source_;
  UniqueFd soxErrors_;
  UniqueFd sink_;
  ProcessIdle reader_;
  std::vector<char> piece_;
  bool settled_ = true;  // Dire Wolf has done with what it was given
  std::chrono::steady_clock::time_point givenAt_;       // of the last piece
  std::chrono::steady_clock::duration lastWork_ = {};  // Dire Wolf's time for the last piece
  bool silenceGiven_ = false;
  std::int64_t fedBytes_ = 0;  // of the recording, silence not counted
  std::int64_t lastPieceBytes_ = 0;
  std::string error_;
};

}  // namespace kvt
