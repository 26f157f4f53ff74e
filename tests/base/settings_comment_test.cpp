// The first line of the settings file, as both programs read it.

#include "base/settings_comment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "support/temp_folder.h"

namespace kvt {
namespace {

TEST(SettingsComment, FirstLineCases) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> comment;
  };
  const std::string longLine(kMaxCommentBytes + 10, 'A');
  // A first line cut at the limit inside a two-byte character: the character goes whole.
  const std::string cutInside = std::string(kMaxCommentBytes - 1, 'B') + "\xC3\xA4" + "\r\n";
  const Case cases[] = {
      {"CR LF", "AB1CD\r\nsecond\r\n", "AB1CD"},
      {"LF", "AB1CD\nsecond\n", "AB1CD"},
      {"lone CR", "AB1CD\rsecond", "AB1CD"},
      {"no line end", "AB1CD", "AB1CD"},
      {"one empty line", "\r\n", ""},
      {"empty file holds no line", "", std::nullopt},
      {"UTF-8 kept", "DL\xC3\xA4X\r\n", "DL\xC3\xA4X"},
      {"not UTF-8: read as Latin-1", "DL\xE4X\r\n", "DL\xC3\xA4X"},
      {"longer than the limit: cut there", longLine, std::string(kMaxCommentBytes, 'A')},
      {"cut inside a character", cutInside, std::string(kMaxCommentBytes - 1, 'B')},
  };
  for (const Case& c : cases) {
    fixtures::TempFolder folder;
    folder.Write("varkvt.ini", c.content);
    EXPECT_EQ(ReadSettingsComment(folder.File("varkvt.ini")), c.comment) << c.name;
  }
}

// Only a regular file is read: a FIFO without a writer would otherwise
// block for ever, a folder or a missing file holds no comment.
TEST(SettingsComment, NothingButARegularFileIsRead) {
  fixtures::TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.File("fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadSettingsComment(folder.File("fifo.ini")), std::nullopt);
  EXPECT_EQ(ReadSettingsComment(folder.Path()), std::nullopt);
  EXPECT_EQ(ReadSettingsComment(folder.File("missing.ini")), std::nullopt);
}

}  // namespace
}  // namespace kvt
