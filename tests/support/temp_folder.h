#pragma once
// A fresh folder for one test, removed with everything in it afterwards,
// and whole files written and read in one call.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::fixtures {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

  void Write(std::string_view name, const std::vector<std::uint8_t>& bytes) const;
  void Write(std::string_view name, std::string_view text) const;
  std::string Read(std::string_view name) const;
  bool Has(std::string_view name) const;
  std::set<std::string> Names() const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::string& path, std::string_view text);
std::string ReadFile(const std::string& path);

}  // namespace kvt::fixtures
