/*
 * One worker thread takes jobs from a short queue in order, writes each with WriteWhole, and puts
 * the emptied chunk on a spares list that Spare hands out for refilling. A single mutex guards the
 * queue, the spares, the writing flag and the first failure. wake_ rouses the worker; idle_
 * releases Queue when room frees and Wait when nothing is queued or being written. Once a failure
 * is kept, later jobs are dropped unwritten until Wait or TakeFailure clears it.
 */
#include "base/background_writer.h"

#include <algorithm>

#include "base/output_file.h"

namespace kvt {

BackgroundWriter::BackgroundWriter() : thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its predicate and sleeping.
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BackgroundWriter::Queue(int fd, const std::string& path, TextChunk chunk) {
  {
    std::unique_lock lock(mutex_);
    // Blocks while kMostQueued jobs wait; the one being written no longer counts.
    idle_.wait(lock, [this] { return jobs_.size() < kMostQueued; });
    jobs_.push_back(Job{fd, path, std::move(chunk)});
  }
  wake_.notify_one();
}

TextChunk BackgroundWriter::Spare() {
  const std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  // The roomiest, so a chunk that has grown is used again before one that must.
  const auto roomiest = std::max_element(spares_.begin(), spares_.end(), [](const TextChunk& a, const TextChunk& b) {
    return a.Capacity() < b.Capacity();
  });
  TextChunk spare = std::move(*roomiest);
  spares_.erase(roomiest);
  return spare;
}

std::optional<IoFailure> BackgroundWriter::Wait() {
  std::unique_lock lock(mutex_);
  // writing_ covers the job already popped, so an empty queue alone does not mean its bytes
  // reached the system.
  idle_.wait(lock, [this] { return jobs_.empty() && !writing_; });
  return std::exchange(failure_, std::nullopt);
}

std::optional<IoFailure> BackgroundWriter::TakeFailure() {
  const std::lock_guard lock(mutex_);
  return std::exchange(failure_, std::nullopt);
}

void BackgroundWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // With jobs left the worker keeps writing even when stopping, so the destructor's join returns
    // only after the queue is drained.
    if (jobs_.empty()) return;  // stopping, and nothing left to write
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    writing_ = true;
    const bool skip = failure_.has_value();
    // Writing runs unlocked so that Queue and Spare are not held up by the disk.
    lock.unlock();

    std::optional<IoFailure> failure;
    if (!skip) failure = WriteWhole(job.fd, job.path, job.chunk.Text());
    job.chunk.Clear();

    lock.lock();
    writing_ = false;
    // Only the first failure is kept; later ones are dropped.
    if (failure && !failure_) failure_ = failure;
    spares_.push_back(std::move(job.chunk));
    idle_.notify_all();
  }
}

}  // namespace kvt
