/*
 * Splits Dire Wolf's byte stream into lines and scans each one: fixed prefixes set the KISS-ready
 * and gave-up flags, two markers update the audio level, and the last six lines are kept for
 * LastWords.
 */
#include "audio/direwolf_output.h"

#include <cstdlib>
#include <string_view>

namespace kvt {
namespace {

constexpr std::size_t kLinesKept = 6;
constexpr std::size_t kLongestLine = 400;

// The number right after `marker` in `line`, if any.
std::optional<int> NumberAfter(std::string_view line, std::string_view marker) {
  const auto at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + marker.size();
  while (i < line.size() && line[i] == ' ') ++i;
  int value = 0;
  std::size_t digits = 0;
  // At most four digits are read, so "50(24/26)" gives 50 and "12345" gives 1234.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 4; ++i, ++digits) {
    value = value * 10 + (line[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

void DirewolfOutput::Add(std::span<const char> bytes) {
  for (const char ch : bytes) {
    // Either '\r' or '\n' ends a line, so "\r\n" yields one line and blank lines are dropped.
    // Characters past 400 are discarded, but the line still ends at the next break, and bytes with
    // no break yet wait in partial_.
    if (ch == '\n' || ch == '\r') {
      if (!partial_.empty()) Line(std::move(partial_));
      partial_.clear();
    } else if (partial_.size() < kLongestLine) {
      partial_ += ch;
    }
  }
}

void DirewolfOutput::Line(std::string line) {
  if (line.starts_with("Ready to accept KISS TCP")) kissReady_ = true;
  if (line.starts_with("Pointless to continue")) gaveUp_ = true;
  // "ZVORIN audio level = 50(24/26)" for each frame, "receive audio level CH0 68" in the statistics.
  if (auto level = NumberAfter(line, "audio level = ")) level_ = level;
  if (auto level = NumberAfter(line, "receive audio level CH0")) level_ = level;
  last_.push_back(std::move(line));
  // Keeps at most six lines, dropping the oldest first.
  if (last_.size() > kLinesKept) last_.pop_front();
}

std::string DirewolfOutput::LastWords() const {
  std::string words;
  for (const std::string& line : last_) words += (words.empty() ? "" : "; ") + line;
  return words;
}

}  // namespace kvt
