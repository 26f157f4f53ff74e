#pragma once
// File → "Decode Recording…"'s work: a recording (WAV, FLAC, OGG) fed by sox
// to a Dire Wolf of our own half a second at a time (kvt::RecordingFeed), its
// frames taken from Dire Wolf's KISS port and recorded into a log by the
// station's reception engine, each timed by its end in the recording plus
// the recording's start. It runs in the window's event loop, no thread:
// Run() returns once the recording is done, failed or stopped, and Dire Wolf
// and sox end with it. The log then opens as any log.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/io_failure.h"
#include "ui/dialogs/recording_dialog.h"

class QEventLoop;

namespace kvt::ui {

// How far the decode has come.
struct RecordingProgress {
  std::int64_t positionMs = 0;  // into the recording
  std::uint64_t frames = 0;
  std::uint64_t telemetry = 0;
};

struct RecordingOutcome {
  RecordingProgress done;
  bool stopped = false;                    // by Stop()
  std::optional<std::string> problem;      // why it ended early, in our words
  std::optional<kvt::IoFailure> logFailure;  // the log could not be written
};

class RecordingDecoder {
 public:
  explicit RecordingDecoder(RecordingChoice choice) : choice_(std::move(choice)) {}
  RecordingDecoder(const RecordingDecoder&) = delete;
  RecordingDecoder& operator=(const RecordingDecoder&) = delete;

  // Decodes the whole recording into the log; `progress` hears how far it came, a few times a second.
  RecordingOutcome Run(const std::function<void(const RecordingProgress&)>& progress);
  // Run() returns soon, what was recorded kept.
  void Stop();

 private:
  RecordingChoice choice_;
  QEventLoop* loop_ = nullptr;  // while Run() runs
  bool stopped_ = false;
};

}  // namespace kvt::ui
