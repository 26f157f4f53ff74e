// Any bytes as limits.ini, read as the window and `check` read it: taken
// whole or refused with a line named, never in part; what is taken runs in
// order, and the window writes it back so that it reads the same.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "limits/limits_file.h"
#include "limits/limits_text.h"

using kvt::fuzz::Expect;

namespace {

bool Same(const kvt::Limits& a, const kvt::Limits& b) {
  for (int c = 0; c < kvt::kChannelCount; ++c) {
    for (const kvt::LimitField& field : kvt::kLimitFields) {
      if (a[c].*field.member != b[c].*field.member) return false;
    }
  }
  return true;
}

bool Empty(const kvt::Limits& limits) { return Same(limits, kvt::Limits{}); }

// "line N: ..." with N a line of the text, short and without control characters.
bool NamesALine(const std::string& error, std::string_view text) {
  if (!error.starts_with("line ")) return false;
  const std::size_t line = std::stoul(error.substr(5));
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  const bool plain = std::none_of(error.begin(), error.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
  return line >= 1 && line <= lines && plain && error.size() < 300;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvt::fuzz::Workspace workspace;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string error;
  const kvt::Limits limits = kvt::ParseLimits(text, error);
  if (!error.empty()) {
    Expect(Empty(limits), "a file refused gives no limits");
    Expect(NamesALine(error, text), "a refusal names a line of the file");
  }
  for (const kvt::ChannelLimits& channel : limits) {
    for (const kvt::LimitField& field : kvt::kLimitFields) {
      const auto value = channel.*field.member;
      Expect(!value || std::isfinite(*value), "every limit is a finite number");
    }
    Expect(!kvt::FirstOutOfOrder(channel), "limits taken run red low <= yellow low <= yellow high <= red high");
  }

  // The window writes the limits back over the file: they read the same, and a second write changes nothing.
  const std::string written = kvt::FormatLimits(limits, text);
  std::string again;
  Expect(Same(kvt::ParseLimits(written, again), limits) && again.empty(), "written limits read back as they were");
  Expect(kvt::FormatLimits(limits, written) == written, "writing the same limits again changes nothing");

  // From disk, the same as from memory.
  const std::string path = workspace.File("limits.ini");
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  const kvt::LimitsFile file = kvt::ReadLimitsFile(path);
  Expect(file.found && file.error == error && Same(file.limits, limits), "the file reads as its text");
  return 0;
}
