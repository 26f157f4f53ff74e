/*
 * Names a file source by its content: the file is streamed through XXH3's 128-bit hash in 1 MiB
 * reads and the digest written as hex; when it is not a regular file or an open, stat or read
 * fails, the name uses its absolute path instead.
 */
#include "archive/source_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/unique_fd.h"

namespace kvt {
namespace {

struct FreeState {
  void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// The digest of a regular file's bytes; none for anything else.
std::optional<XXH128_hash_t> Digest(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then finds it is not
  // regular, and no digest is made.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::unique_ptr<XXH3_state_t, FreeState> state(XXH3_createState());
  if (!state || XXH3_128bits_reset(state.get()) != XXH_OK) return std::nullopt;
  std::vector<char> buffer(1 << 20);
  while (true) {
    const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      // A read cut short by a signal is simply tried again.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  return XXH3_128bits_digest(state.get());
}

}  // namespace

std::string FileSourceName(std::string_view kind, const std::string& path) {
  if (const std::optional<XXH128_hash_t> digest = Digest(path)) {
    char hex[33];
    // Each half fills 16 hex digits, high half first: 32 digits plus the terminator fill the 33
    // chars.
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(digest->high64),
                  static_cast<unsigned long long>(digest->low64));
    return std::string(kind) + " xxh128:" + hex;
  }
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If either step fails, the path is used exactly as given.
  if (!error) absolute = std::filesystem::weakly_canonical(absolute, error);
  return std::string(kind) + " " + (error ? path : absolute.string());
}

}  // namespace kvt
