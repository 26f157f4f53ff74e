#pragma once
// Temporary files beside a file an import writes: "<path>.tmp-XXXXXX", six
// letters or digits. Each is locked (flock) for as long as its import holds
// it, and goes away with its object. One that an import killed outright left
// behind is stale: our name pattern, a regular file, no lock on it, untouched
// for a while. The next import of that path removes it.

#include <span>
#include <string>

#include "base/unique_fd.h"

namespace kvt {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates and locks a new "<base>.tmp-XXXXXX", open for reading and
  // writing. False with errno set.
  bool Create(const std::string& base);
  int Fd() const { return fd_.Get(); }

  // Closes the file (after fsync) and gives it the name `path` unless
  // something has that name already: link() fails on any existing name; on
  // file systems without hard links a rename that refuses to replace does
  // the same. False with errno set.
  bool SyncAndName(const std::string& path);

 private:
  std::string path_;
  UniqueFd fd_;
};

// Writes all of `bytes` at the file's current position. False with errno set.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Removes the stale temporary files of `path` (see above); the number removed.
int RemoveStaleTemporaryFiles(const std::string& path);

}  // namespace kvt
