#pragma once
// A folder only we can read (mode 0700) in the temporary directory, removed
// with the files written into it when it goes out of scope.

#include <string>
#include <string_view>
#include <vector>

namespace kvt {

class PrivateFolder {
 public:
  PrivateFolder();  // Path() is empty when it could not be made
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes a file of ours into it; its path, or "" when it could not be written.
  std::string Write(std::string_view name, std::string_view text);

 private:
  std::string path_;
  std::vector<std::string> files_;
};

}  // namespace kvt
