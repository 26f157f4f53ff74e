#pragma once
// What Dire Wolf prints, read line by line: that its KISS port is ready, the
// audio level it hears, and its last lines, which say what went wrong when it
// stops.

#include <deque>
#include <optional>
#include <span>
#include <string>

namespace kvt {

class DirewolfOutput {
 public:
  void Add(std::span<const char> bytes);

  bool KissReady() const { return kissReady_; }
  // The audio level (Dire Wolf's 0..100 scale; about 50 is right), as last heard.
  std::optional<int> AudioLevel() const { return level_; }
  // It cannot go on ("Could not open audio device ...").
  bool GaveUp() const { return gaveUp_; }
  // Its last lines, oldest first, joined by "; ".
  std::string LastWords() const;

 private:
  void Line(std::string line);

  std::string partial_;
  std::deque<std::string> last_;
  bool kissReady_ = false;
  bool gaveUp_ = false;
  std::optional<int> level_;
};

}  // namespace kvt
