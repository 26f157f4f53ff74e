/*
 * TempFolder owns one fresh folder per test, and its copying is deleted so that exactly one object
 * removes it. Files are addressed by a name joined to the folder path.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kvt::clitest {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The name is joined with '/' unchecked, so it may hold a subfolder path.
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void Write(const std::string& name, const std::string& text) const;
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;
  std::set<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace kvt::clitest
