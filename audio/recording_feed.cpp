#include "audio/recording_feed.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/process_idle.h"

namespace kvt {
namespace {

// Half a second: the frames' times are known to half of it.
constexpr std::size_t kPieceBytes = 2 * kRecordingRate / 2;
// Dire Wolf hands a frame over a little after it read its end: the silence
// after the recording lets the last one out before it stops at the end of its input.
constexpr std::size_t kSilenceBytes = 2 * kRecordingRate;
// How long one step looks at Dire Wolf before the program's loop goes on.
constexpr auto kLookTime = std::chrono::milliseconds(20);
constexpr auto kLookEvery = std::chrono::microseconds(100);

}  // namespace

RecordingFeed::RecordingFeed(const std::string& path, UniqueFd sink, pid_t reader)
    : sink_(std::move(sink)), reader_(reader) {
  std::optional<Pipe> samples = MakePipe();
  std::optional<Pipe> errors = MakePipe();
  if (!samples || !errors) {
    error_ = std::string("cannot start sox: ") + std::strerror(errno);
    return;
  }
  // 16-bit little-endian mono at our rate, as Dire Wolf is told to expect;
  // "--" keeps a file name that begins with '-' a file name.
  sox_ = ChildProcess({"sox", "-q", "-V1", "--", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1",
                       "-r", std::to_string(kRecordingRate), "-L", "-"},
                      ChildStreams{-1, samples->write.Get(), errors->write.Get()});
  if (!sox_.Error().empty()) {
    error_ = "cannot run sox (" + sox_.Error() + "): install it (Debian: apt install sox libsox-fmt-base)";
    return;
  }
  source_ = std::move(samples->read);
  soxErrors_ = std::move(errors->read);
}

void RecordingFeed::Step() {
  if (!sink_) return;
  if (settled_) {
    if (piece_.empty()) ReadPiece();  // the first piece
    if (!piece_.empty()) {
      WritePiece();
      ReadPiece();  // the next one, while Dire Wolf works on this one
    } else if (!silenceGiven_) {
      silenceGiven_ = true;
      piece_.assign(kSilenceBytes, 0);
      WritePiece();
    } else {
      sink_.Reset();  // Dire Wolf reads its end and stops
    }
    return;
  }
  // Dire Wolf takes about as long for each piece as for the one before: the
  // first look comes at three quarters of that time, as every look costs the
  // machine a little of what Dire Wolf needs.
  const auto giveUp = std::chrono::steady_clock::now() + kLookTime;
  std::this_thread::sleep_until(std::min(givenAt_ + lastWork_ * 3 / 4, giveUp));
  do {
    int waiting = 0;
    if (::ioctl(sink_.Get(), FIONREAD, &waiting) == 0 && waiting == 0 && reader_.AsleepReadingPipe()) {
      settled_ = true;
      lastWork_ = std::chrono::steady_clock::now() - givenAt_;
      return;
    }
    std::this_thread::sleep_for(kLookEvery);
  } while (std::chrono::steady_clock::now() < giveUp);
}

bool RecordingFeed::ReadPiece() {
  piece_.resize(kPieceBytes);
  std::size_t got = 0;
  while (source_ && got < piece_.size()) {
    const ssize_t read = ::read(source_.Get(), piece_.data() + got, piece_.size() - got);
    if (read > 0) {
      got += static_cast<std::size_t>(read);
    } else if (read < 0 && errno == EINTR) {
      continue;
    } else {
      source_.Reset();
      sox_.Wait();  // its exit status tells whether it read the whole file
    }
  }
  piece_.resize(got);
  return got > 0;
}

void RecordingFeed::WritePiece() {
  std::size_t done = 0;
  while (done < piece_.size()) {
    const ssize_t wrote = ::write(sink_.Get(), piece_.data() + done, piece_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      sink_.Reset();  // Dire Wolf is gone; the program hears it from Dire Wolf
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (!silenceGiven_) {
    fedBytes_ += static_cast<std::int64_t>(done);
    lastPieceBytes_ = static_cast<std::int64_t>(done);
  }
  piece_.clear();
  settled_ = false;
  givenAt_ = std::chrono::steady_clock::now();
}

std::optional<std::string> RecordingFeed::SoxFailure() {
  if (sox_.Running() || sox_.ExitStatus().value_or(0) == 0) return std::nullopt;
  std::string words;
  char chunk[512];
  ssize_t got;
  while (words.size() < 2000 && (got = ::read(soxErrors_.Get(), chunk, sizeof chunk)) > 0) words.append(chunk, got);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  for (char& ch : words) {
    if (ch == '\n') ch = ' ';
  }
  return words.empty() ? "sox ended with status " + std::to_string(*sox_.ExitStatus()) : words;
}

}  // namespace kvt
