#pragma once
// Writes chunks of text to files in a thread of its own, so a program can
// go on making the next text while the system takes the last. Each chunk is
// written whole and in the order queued (see WriteWhole); the owner closes
// its files only after Wait().
//
// Why a thread: writing report files costs about as much time as decoding
// the log, and the two need not wait for each other.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/io_failure.h"
#include "base/text_chunk.h"

namespace kvt {

class BackgroundWriter {
 public:
  BackgroundWriter();
  // Writes what is queued, then stops the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Queues `chunk` for the file `fd` (named `path` in failures). After a
  // failure, nothing more is written until Wait() has told it. When the
  // disk is slower than the program, this waits until the queue is short
  // again, so the text waiting in memory stays bounded.
  void Queue(int fd, const std::string& path, TextChunk chunk);
  // An empty chunk to fill: one the thread is done with, when there is one.
  TextChunk Spare();

  // Waits until every queued chunk is written; the first failure since the last Wait.
  std::optional<IoFailure> Wait();
  // The first failure so far, if one came, without waiting.
  std::optional<IoFailure> TakeFailure();

 private:
  struct Job {
    int fd;
    std::string path;
    TextChunk chunk;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;  // a job came, or stopping
  std::condition_variable idle_;  // the queue ran empty, or shorter
  static constexpr std::size_t kMostQueued = 4;
  std::deque<Job> jobs_;
  std::vector<TextChunk> spares_;
  bool writing_ = false;
  bool stopping_ = false;
  std::optional<IoFailure> failure_;
  std::thread thread_;  // last: started when everything above is ready
};

}  // namespace kvt
