/*
 * Moves a log's tail, from the cut to its end, into a new side file, then truncates the log at the
 * cut. The side file is written and synced before the truncation. Any failure after the side file
 * is created removes it again.
 */
#include "live/torn_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/output_file.h"
#include "base/unique_fd.h"

namespace kvt {
namespace {

constexpr std::size_t kTailChunk = 64 * 1024;
constexpr int kMostSideFiles = 1000;

// The bytes of `fd` from `from` to its end.
std::variant<std::vector<char>, IoFailure> ReadFrom(int fd, const std::string& path, std::uint64_t from) {
  std::vector<char> bytes;
  std::vector<char> chunk(kTailChunk);
  // pread leaves the descriptor's offset alone. Reading goes on until a zero-length read, and an
  // EINTR is retried.
  for (auto offset = static_cast<off_t>(from);;) {
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastIoFailure(path);
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    offset += n;
  }
}

}  // namespace

std::variant<std::string, IoFailure> CutTornEnd(int fd, const std::string& logPath, std::uint64_t cut) {
  auto tail = ReadFrom(fd, logPath, cut);
  if (auto* failure = std::get_if<IoFailure>(&tail)) return *failure;
  const std::vector<char>& bytes = std::get<std::vector<char>>(tail);

  // For example, log.kiss cut at 5000 tries log.kiss.torn-5000, then log.kiss.torn-5000-2, and so
  // on up to -1000, while each one exists.
  const std::string stem = logPath + ".torn-" + std::to_string(cut);
  std::string sidePath = stem;
  UniqueFd side;
  for (int n = 2; n <= kMostSideFiles; ++n) {
    side = UniqueFd(::open(sidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // O_EXCL makes an existing name fail with EEXIST. Any other error ends the search and is
    // returned below.
    if (side || errno != EEXIST) break;
    sidePath = stem + "-" + std::to_string(n);
  }
  if (!side) return LastIoFailure(sidePath);
  // The side file is whole on disk before the log loses a byte.
  if (auto failure = WriteWhole(side.Get(), sidePath, std::string_view(bytes.data(), bytes.size()))) {
    ::unlink(sidePath.c_str());
    return *failure;
  }
  // A failed sync or close is reported against the side file, which is then removed; the log is
  // still untouched.
  if (::fsync(side.Get()) != 0 || side.Reset() != 0) {
    const IoFailure failure = LastIoFailure(sidePath);
    ::unlink(sidePath.c_str());
    return failure;
  }
  // The truncation comes last, so every earlier failure leaves the log whole. If it fails too, the
  // side copy is removed.
  if (::ftruncate(fd, static_cast<off_t>(cut)) != 0) {
    const IoFailure failure = LastIoFailure(logPath);
    ::unlink(sidePath.c_str());
    return failure;
  }
  return sidePath;
}

}  // namespace kvt
