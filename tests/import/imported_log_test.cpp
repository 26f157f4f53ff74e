// The log an import writes: our own log format, frames at the size limit
// still loading, and a file that never replaces anything.

#include "import/imported_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "load/load_log.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

constexpr std::int64_t kTime = 1709967903000;  // 2024-03-09 07:05:03 UTC

TEST(ImportedLog, EachFrameIsATimestampFrameThenItsDataFrame) {
  const Bytes telemetry = logmaker::TelemetryFrameBody(logmaker::TelemetryPayload(0x1234, 1, 2, {1, 2, 3, 4, 5, 6, 7}));
  // The export holds the AX.25 frame without the KISS command byte that the telemetry body starts
  // with.
  const Bytes ax25(telemetry.begin() + 1, telemetry.end());  // without the KISS command byte
  const std::vector<ExportFrame> frames{{kTime, ax25, {}}, {kTime + 1000, {0xC0, 0xDB}, {}}};

  // Each frame is preceded by a timestamp frame giving its time to the millisecond in UTC. The
  // second frame shows KISS framing: FEND (0xC0), command byte 0x00, 0xC0 escaped as DB DC and
  // 0xDB as DB DD, then FEND again.
  const Bytes expected = fixtures::TimestampFrame("[RX] 2024-03-09 07:05:03.000 UTC") + fixtures::Framed(telemetry) +
                         fixtures::TimestampFrame("[RX] 2024-03-09 07:05:04.000 UTC") +
                         Bytes{0xC0, 0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0};
  EXPECT_EQ(ImportedLogBytes(frames), expected);
  // No frames give no bytes at all.
  EXPECT_TRUE(ImportedLogBytes({}).empty());
}

TEST(ImportedLog, TheLongestFramesLoadEvenWhenEveryByteIsEscaped) {
  fixtures::TempFolder folder;
  // 0xC0 and 0xDB each escape to two bytes, so these frames double in size in the log; 0x41 is
  // written as it is.
  const std::vector<ExportFrame> frames{{kTime, Bytes(kMaxImportedFrameBytes, 0xC0), {}},
                                        {kTime, Bytes(kMaxImportedFrameBytes, 0xDB), {}},
                                        {kTime, Bytes(kMaxImportedFrameBytes, 0x41), {}}};
  // WriteNewFile gives no value on success and a failure otherwise.
  ASSERT_FALSE(WriteNewFile(folder.File("long.kss"), ImportedLogBytes(frames)));

  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  const LoadSummary summary = LoadLog(framer, folder.File("long.kss"), host);
  EXPECT_EQ(summary.result, LoadResult::Finished);
  // Three timestamp frames and three data frames: none of the three was refused for its size.
  EXPECT_EQ(summary.timestampFrames, 3u);
  EXPECT_EQ(summary.otherFrames, 3u);

  // One byte more would be "no kiss file": that is why such a line is refused.
  const Bytes tooLong = ImportedLogBytes({{ExportFrame{kTime, Bytes(kMaxImportedFrameBytes + 1, 0x41), {}}}});
  fixtures::WriteFile(folder.File("too-long.kss"), tooLong);
  EXPECT_EQ(LoadLog(framer, folder.File("too-long.kss"), host).result, LoadResult::NoKissFile);
}

TEST(ImportedLog, NewFileHoldsTheBytesAndNothingElseIsLeftBehind) {
  fixtures::TempFolder folder;
  const Bytes bytes{0xC0, 0x00, 0x41, 0xC0};

  ASSERT_FALSE(WriteNewFile(folder.File("pass.kss"), bytes));

  EXPECT_EQ(folder.Read("pass.kss"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"pass.kss"}));
  // A link count of 1 means that no second name points at the file, and S_ISREG that it is a plain
  // file.
  struct stat info {};
  ASSERT_EQ(::stat(folder.File("pass.kss").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(ImportedLog, NothingInTheWayIsEverReplacedOrFollowed) {
  fixtures::TempFolder folder;
  folder.Write("file.kss", "earlier log");
  // The link points at a name that does not exist, so following it would create target.kss.
  std::filesystem::create_symlink("target.kss", folder.File("dangling.kss"));
  folder.Write("target-of-link.kss", "linked log");
  std::filesystem::create_symlink("target-of-link.kss", folder.File("link.kss"));
  std::filesystem::create_directory(folder.File("folder.kss"));
  const std::set<std::string> before = folder.Names();

  for (const char* name : {"file.kss", "dangling.kss", "link.kss", "folder.kss"}) {
    // Every name that is taken, whether by a file, a link (even a dangling one) or a folder, fails
    // with EEXIST; the failure carries the path that was asked for.
    const auto failure = WriteNewFile(folder.File(name), Bytes{0xC0, 0xC0});
    ASSERT_TRUE(failure) << name;
    EXPECT_EQ(failure->errorNumber, EEXIST) << name;
    EXPECT_EQ(failure->path, folder.File(name)) << name;
  }

  EXPECT_EQ(folder.Names(), before);  // no temporary file left, the link's target not made
  EXPECT_EQ(folder.Read("file.kss"), "earlier log");
  EXPECT_EQ(folder.Read("target-of-link.kss"), "linked log");
}

TEST(ImportedLog, AFolderThatIsNotThereIsAFailureOfTheLog) {
  fixtures::TempFolder folder;
  // A missing parent folder fails with ENOENT, reported against the log's own path.
  const auto failure = WriteNewFile(folder.File("missing/pass.kss"), Bytes{0xC0, 0xC0});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errorNumber, ENOENT);
  EXPECT_EQ(failure->path, folder.File("missing/pass.kss"));
}

}  // namespace
}  // namespace kvt
