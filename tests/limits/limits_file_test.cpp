// limits.ini read from disk: whole or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "limits/limits_file.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using fixtures::TempFolder;

// A file of `size` bytes: comment lines, then limits whose last line ends at
// `size` only when the file is read whole.
std::string FileOf(std::size_t size) {
  // The limits are the file's last lines, so a read that stops early loses or cuts them.
  const std::string limits = "[channel.1]\nred_low = 10.5\nred_high = 13.5\n";
  std::string text;
  while (text.size() + limits.size() < size) text += std::string(std::min<std::size_t>(79, size - limits.size() - text.size() - 1), ';') + "\n";
  // Each pass adds a comment line of at most 80 bytes, and the last pass adds only what is left,
  // so the result is exactly size bytes long, as the ASSERT below checks.
  return text + limits;
}

TEST(LimitsFile, IsReadWholeOrNotAtAll) {
  TempFolder folder;
  const struct {
    const char* name;
    std::size_t size;
    bool taken;
  } cases[] = {{"small", 200, true}, {"exactly the largest", kMaxLimitsFileBytes, true}, {"a byte more", kMaxLimitsFileBytes + 1, false}, {"cut mid-line before", kMaxLimitsFileBytes + 3, false}};
  for (const auto& c : cases) {
    const std::string text = FileOf(c.size);
    ASSERT_EQ(text.size(), c.size) << c.name;
    folder.Write("limits.ini", text);
    const LimitsFile file = ReadLimitsFile(folder.File("limits.ini"));
    EXPECT_TRUE(file.found) << c.name;
    if (c.taken) {
      EXPECT_EQ(file.error, "") << c.name;
      EXPECT_EQ(file.limits[0].redHigh, 13.5) << c.name;
    } else {
      EXPECT_EQ(file.error, "larger than 1 MiB (" + std::to_string(c.size) + " bytes), so not read") << c.name;
      // An optional with no value is false, so this checks that no red limit was set.
      EXPECT_FALSE(file.limits[0].redLow || file.limits[0].redHigh) << c.name;
    }
  }
}

TEST(LimitsFile, TellsWhatIsNoLimitsFile) {
  TempFolder folder;
  ::mkdir(folder.File("folder").c_str(), 0755);
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0644), 0);  // opened without waiting for a writer
  // The file is found and opened, but its third line cannot be read.
  folder.Write("bad.ini", "[channel.1]\nred_low = 10.5\nred_high = nan\n");
  const struct {
    const char* name;
    bool found;
    const char* error;
  } cases[] = {{"missing", false, ""},
               {"folder", true, "not a file"},
               {"fifo", true, "not a file"},
               {"bad.ini", true, "line 3: 'nan' is no number (use a decimal point)"}};
  // A missing file is not found and has no error; a folder or a FIFO is found but is not a file;
  // in every case no limits are set.
  for (const auto& c : cases) {
    const LimitsFile file = ReadLimitsFile(folder.File(c.name));
    EXPECT_EQ(file.found, c.found) << c.name;
    EXPECT_EQ(file.error, c.error) << c.name;
    EXPECT_FALSE(file.limits[0].redLow) << c.name;
  }
}

}  // namespace
}  // namespace kvt
