/*
 * Buffers standard output in one block that holds a flush's worth of bytes plus one largest claim,
 * and Flush writes that block out. The first write failure is kept, and Finish hands it back.
 */
#include "cli/output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvt::cli {
namespace {
constexpr const char* kName = "standard output";
constexpr std::size_t kFlushSize = 1 << 20;
// Claim relies on this: once a flush has emptied the block, a claim of up to kMaxClaim bytes
// always fits.
constexpr std::size_t kCapacity = kFlushSize + OutputStream::kMaxClaim;

// Writes all of `text`, or keeps the failure.
void WriteAll(int fd, std::string_view text, std::optional<IoFailure>& failure) {
  while (!failure && !text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = LastIoFailure(kName);
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

OutputStream::OutputStream(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}

void OutputStream::Write(std::string_view text) {
  if (text.size() > kCapacity - used_) Flush();
  // Text larger than the whole block goes straight to the descriptor, after the buffered text has
  // been flushed, so the order of output is kept.
  if (text.size() > kCapacity) {
    WriteAll(fd_, text, failure_);
    return;
  }
  if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

char* OutputStream::Claim(std::size_t size) {
  if (size > kCapacity - used_) Flush();
  return buffer_.get() + used_;
}

// `end` must point into the space handed out by the last Claim.
void OutputStream::Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

void OutputStream::FlushIfLarge() {
  if (used_ >= kFlushSize) Flush();
}

void OutputStream::Flush() {
  WriteAll(fd_, {buffer_.get(), used_}, failure_);
  // After a failure nothing more reaches the reader; what is left is dropped.
  used_ = 0;
}

std::optional<IoFailure> OutputStream::Finish() {
  Flush();
  return failure_;
}

}  // namespace kvt::cli
