// push, sync and decode --influx as programs: no user name, password or token
// is ever printed, whether the URL parses or not, and a token that would end
// its header is refused wherever it came from, naming where.

#include <gtest/gtest.h>

#include "cli/program_run.h"
#include "support/temp_folder.h"
#include "sync_fake_database.h"

namespace kvt {
namespace {

using clitest::ProgramRun;
using clitest::RunOptions;
using fixtures::TempFolder;

ProgramRun Archive(const TempFolder& folder, std::vector<std::string> arguments, const RunOptions& options = {}) {
  arguments.insert(arguments.begin(), {"--archive", folder.File("a.sqlite")});
  return clitest::RunProgram(KVT_ARCHIVE_PROGRAM, arguments, folder.Path(), options);
}

ProgramRun DecodeInflux(const TempFolder& folder, const std::string& url, const RunOptions& options = {}) {
  return clitest::RunProgram(KVT_DECODE_PROGRAM, {"--live", "127.0.0.1:1", "--influx", url}, folder.Path(), options);
}

std::string Printed(const ProgramRun& run) { return run.out + run.err; }

TEST(CredentialsProgram, NoUserNameOrPasswordIsPrintedWhenAUrlIsRefused) {
  TempFolder folder;
  // User "ham1", password "secret1": written as users write them, with the typos they make.
  const std::string influxUrls[] = {
      "http://ham1:secret1@127.0.0.1:8086/wr ite?db=kvt",    "http://ham1:secret1@[::1:8086/write?db=kvt",
      "http://ham1:se/cret1@127.0.0.1:8086/write?db=kvt",    "http://127.0.0.1:8086/write?db=kvt&u=ham1&p=secret1 ",
      "http://127.0.0.1:8086/query?db=kvt&u=ham1&p=secret1", "ham1:secret1@127.0.0.1:8086/write?db=kvt",
  };
  RunOptions options;
  options.environment = {"LC_ALL=C", "XDG_DATA_HOME=" + folder.File("data")};
  for (const std::string& url : influxUrls) {
    for (const ProgramRun& run : {Archive(folder, {"push", url}), DecodeInflux(folder, url, options)}) {
      EXPECT_EQ(run.exitStatus, 2) << url;
      EXPECT_NE(run.err, "") << url;
      EXPECT_EQ(Printed(run).find("secret1"), std::string::npos) << Printed(run);
      EXPECT_EQ(Printed(run).find("ham1"), std::string::npos) << Printed(run);
    }
  }
  const std::string syncUrls[] = {
      "https://ham1:secret1@db.example.org/ x",
      "https://ham1:secret1@[::1",
      "https://db.example.org/?u=ham1&p=secret1",
  };
  for (const std::string& url : syncUrls) {
    const ProgramRun run = Archive(folder, {"sync", "--norad", "99999", "--url", url});
    EXPECT_EQ(run.exitStatus, 2) << url;
    EXPECT_EQ(Printed(run).find("secret1"), std::string::npos) << Printed(run);
    EXPECT_EQ(Printed(run).find("ham1"), std::string::npos) << Printed(run);
  }
}

TEST(CredentialsProgram, ATokenThatWouldEndItsHeaderIsRefusedNamingWhereItCameFrom) {
  TempFolder folder;
  synctest::FakeDatabase database;
  const std::string injecting = "secret1\r\nX-Injected: 1";
  struct Case {
    std::string variable;
    std::function<ProgramRun(const RunOptions&)> run;
  };
  const std::string influx = database.BaseUrl() + "/write?db=kvt";
  const Case cases[] = {
      {"SATNOGS_DB_TOKEN",
       [&](const RunOptions& o) {
         return Archive(folder, {"sync", "--norad", "99999", "--url", database.BaseUrl()}, o);
       }},
      {"INFLUX_TOKEN",
       [&](const RunOptions& o) {
         return Archive(folder, {"push", influx}, o);
       }},
      {"INFLUX_TOKEN", [&](const RunOptions& o) { return DecodeInflux(folder, influx, o); }},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.environment = {"LC_ALL=C", "XDG_DATA_HOME=" + folder.File("data"), c.variable + "=" + injecting};
    const ProgramRun run = c.run(options);
    EXPECT_EQ(run.exitStatus, 2) << c.variable;
    EXPECT_NE(run.err.find("$" + c.variable + ": a token with a line break"), std::string::npos) << run.err;
    EXPECT_EQ(Printed(run).find("secret1"), std::string::npos) << Printed(run);
  }
  // Nothing went out with the header the variable would have added.
  EXPECT_EQ(database.Server().Requests().size(), 0u);

  // --token is checked the same way.
  const ProgramRun option = Archive(folder, {"push", influx, "--token", "secret1\nX"});
  EXPECT_EQ(option.exitStatus, 2);
  EXPECT_NE(option.err.find("--token: a token with a line break"), std::string::npos) << option.err;
}

}  // namespace
}  // namespace kvt
