// sync run as a program against a SatNOGS DB API of the tests' own.

#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "cli/program_run.h"
#include "share/sids_form.h"
#include "support/temp_folder.h"
#include "sync_fake_database.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using clitest::ProgramRun;
using clitest::RunOptions;
using fixtures::TempFolder;
using synctest::FakeDatabase;

constexpr std::int64_t kPass = 1709967903250;  // 2024-03-09 07:05:03.250 UTC

ProgramRun Archive(const TempFolder& folder, std::vector<std::string> arguments, const RunOptions& options = {}) {
  arguments.insert(arguments.begin(), {"--archive", folder.File("a.sqlite")});
  return clitest::RunProgram(KVT_ARCHIVE_PROGRAM, arguments, folder.Path(), options);
}

std::string FrameHex(int edac) {
  return HexText(logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 1, 2, {3, 4, 5, 6, 7, 8, 9})));
}

std::uint64_t RecordCount(const TempFolder& folder) {
  const ProgramRun stats = Archive(folder, {"stats", "--json"});
  EXPECT_EQ(stats.exitStatus, 0) << stats.err;
  return nlohmann::json::parse(stats.out)["records"].get<std::uint64_t>();
}

TEST(SyncProgram, FetchesThePagesIntoTheArchiveAndSaysWhatTheDatabaseRefused) {
  TempFolder folder;
  FakeDatabase database(2);
  database.RequireToken("s3cret");
  for (int i = 0; i < 3; ++i) database.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC-JN49"});

  const ProgramRun refused = Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl()});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("zevorin-kvt-archive: the database refused the request without a token (give one with "
                             "--token T): 401 Unauthorized: Authentication credentials were not provided.\n"),
            std::string::npos)
      << refused.err;

  const ProgramRun synced =
      Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl(), "--token", "s3cret"});
  EXPECT_EQ(synced.exitStatus, 0) << synced.err;
  EXPECT_EQ(synced.out, "synced 3 frames of 99999 from " + database.BaseUrl() +
                            " (2 pages): 3 new records, 0 new receptions, 0 known, 0 other frames\n");
  EXPECT_EQ(RecordCount(folder), 3u);
  const ProgramRun exported = Archive(folder, {"export"});
  EXPECT_NE(exported.out.find("\"stations\": [\"DL1ABC-JN49\"]"), std::string::npos) << exported.out;

  // The token may come from the environment too; nothing new is there, the last days are read again.
  RunOptions withToken;
  withToken.environment = {"LC_ALL=C", "SATNOGS_DB_TOKEN=s3cret"};
  const ProgramRun again = Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl()}, withToken);
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(again.out, "synced 3 frames of 99999 from " + database.BaseUrl() +
                           " (2 pages): 0 new records, 0 new receptions, 3 known, 0 other frames\n");
}

TEST(SyncProgram, OverlapSaysHowManyDaysAreReadAgain) {
  TempFolder folder;
  FakeDatabase database(2);
  database.AddItem({kPass, FrameHex(1), "DL1ABC"});
  ASSERT_EQ(Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl()}).exitStatus, 0);
  const std::pair<const char*, std::string> cases[] = {
      {"0", "2024-03-09T07%3A05%3A03.250Z"},
      {"30", "2024-02-08T07%3A05%3A03.250Z"},
  };
  for (const auto& [days, start] : cases) {
    const ProgramRun run =
        Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl(), "--overlap", days});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(database.Server().Requests().back().path, "/api/telemetry/?satellite=99999&start=" + start);
  }
  for (const char* wrong : {"-1", "3651", "two"}) {
    const ProgramRun run =
        Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl(), "--overlap", wrong});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(run.err.starts_with("zevorin-kvt-archive: '--overlap' needs a number of days from 0 to 3650\n"))
        << run.err;
  }
}

TEST(SyncProgram, AStopSignalKeepsTheWholePagesFetched) {
  TempFolder folder;
  FakeDatabase database(2);
  for (int i = 0; i < 5; ++i) database.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
  database.AnswerPage(2, sharetest::Reply::Silence());
  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    EXPECT_TRUE(database.Server().WaitForRequests(2));
    ::kill(program, SIGTERM);
  };
  const ProgramRun stopped = Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl()}, options);
  EXPECT_EQ(stopped.exitStatus, 128 + SIGTERM) << stopped.err;
  EXPECT_EQ(RecordCount(folder), 2u);
}

TEST(SyncProgram, RefusesABaseThatIsNoAddress) {
  TempFolder folder;
  const ProgramRun run = Archive(folder, {"sync", "--norad", "99999", "--url", "db.satnogs.org"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err,
            "zevorin-kvt-archive: '--url' needs the database's address, such as https://db.satnogs.org, not "
            "'db.satnogs.org'\n");
  EXPECT_EQ(Archive(folder, {"sync"}).exitStatus, 2);
}

}  // namespace
}  // namespace kvt
