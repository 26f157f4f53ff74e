/*
 * Makes a unique folder under the system temporary directory with mkdtemp and reads, writes and
 * lists files in it by name. The destructor removes the whole tree and ignores errors.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvt::clitest {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvt-cli-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in pattern's own buffer, so pattern then holds the created
  // folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  // An existing file is replaced; a file that cannot be opened is silently left unwritten.
  std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempFolder::Write(const std::string& name, const std::string& text) const {
  std::ofstream file(PathOf(name), std::ios::binary | std::ios::trunc);
  file << text;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool TempFolder::Has(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

std::set<std::string> TempFolder::Names() const {
  std::set<std::string> names;
  // Only the top level is listed, as bare file names; this throws if the folder has gone.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.insert(entry.path().filename());
  return names;
}

}  // namespace kvt::clitest
