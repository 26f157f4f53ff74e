/*
 * Makes a uniquely named folder under the system's temporary directory and, on destruction, gives
 * the owner full access again and removes it with everything inside, ignoring errors. Every member
 * method resolves a name through File() inside that folder, and the free functions write or read a
 * whole file in binary.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvt::fixtures {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvt-test-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, so `pattern` holds the created path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Owner access comes back first, so a folder a test made unreadable can still be removed; error
  // codes keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
  WriteFile(File(name), bytes);
}

void TempFolder::Write(std::string_view name, std::string_view text) const { WriteFile(File(name), text); }

std::string TempFolder::Read(std::string_view name) const { return ReadFile(File(name)); }

bool TempFolder::Has(std::string_view name) const {
  std::error_code ignored;
  // symlink_status counts a link whose target is gone as present.
  return std::filesystem::exists(std::filesystem::symlink_status(File(name), ignored));
}

std::set<std::string> TempFolder::Names() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.insert(entry.path().filename());
  return names;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // trunc replaces whatever the file held before.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kvt::fixtures
