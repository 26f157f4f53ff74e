// zevorin-kvt-decode --archive: each log goes into the archive in one
// transaction, so that a stop leaves the archive as it was and says so.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "archive/archive_fixtures.h"
#include "cli/program_run.h"
#include "support/temp_folder.h"

namespace kvt::clitest {
namespace {

using archivetest::kJan2024;
using archivetest::MakePass;
using fixtures::TempFolder;

std::uint64_t ArchivedRecords(const std::string& path) {
  OpenedArchive opened = ArchiveStore::Open(path, OpenMode::ReadOnly);
  EXPECT_EQ(opened.error, "");
  ArchiveStats stats;
  if (opened.store) {
    EXPECT_EQ(opened.store->Stats(stats), "");
  }
  return stats.records;
}

TEST(DecodeArchive, AStopLeavesTheArchiveAsItWasAndSaysSo) {
  TempFolder folder;
  folder.Write("small.kss", MakePass(1, 5, kJan2024).log);
  folder.Write("big.kss", MakePass(2, 600'000, kJan2024 + 86'400'000).log);
  const std::string archive = "--archive=" + folder.File("a.sqlite");
  ASSERT_EQ(RunDecoder({"--no-reports", archive, "small.kss"}, folder.Path()).exitStatus, 0);

  RunOptions options;
  options.stdoutPath = folder.File("out.json");
  options.whileRunning = [&](pid_t program) {
    // Once records stream out, the log is being read and added.
    for (int i = 0; i < 2000 && !(std::filesystem::exists(options.stdoutPath) &&
                                  std::filesystem::file_size(options.stdoutPath) > 100'000);
         ++i) {
      ::usleep(5000);
    }
    StopWithin(program, SIGINT, std::chrono::seconds(10));
  };
  const ProgramRun run = RunDecoder({"--no-reports", "--json", archive, "big.kss"}, folder.Path(), options);

  EXPECT_EQ(run.exitStatus, 128 + SIGINT) << run.err;
  EXPECT_EQ(ArchivedRecords(folder.File("a.sqlite")), 5u);
  EXPECT_NE(run.err.find("big.kss: stopped: not added to the archive, which was left as it was"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace kvt::clitest
