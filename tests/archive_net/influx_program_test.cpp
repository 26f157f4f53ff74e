// push and --live --influx run as programs, against the real influxd.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "cli/program_run.h"
#include "influxd_server.h"
#include "support/test_http_server.h"
#include "support/kiss_server.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using clitest::ProgramRun;
using clitest::RunOptions;
using fixtures::TempFolder;
using influxtest::SharedInfluxd;

constexpr std::int64_t kPass = 1709967903250;  // 2024-03-09 07:05:03.250 UTC

ProgramRun Archive(const TempFolder& folder, std::vector<std::string> arguments, const RunOptions& options = {}) {
  arguments.insert(arguments.begin(), {"--archive", folder.File("a.sqlite")});
  return clitest::RunProgram(KVT_ARCHIVE_PROGRAM, arguments, folder.Path(), options);
}

std::int64_t PointCount(const std::string& database) {
  const nlohmann::json answer = SharedInfluxd().Query("SELECT count(edac) FROM zevorin_kvt", database);
  const nlohmann::json& result = answer["results"][0];
  return result.contains("series") ? result["series"][0]["values"][0][1].get<std::int64_t>() : 0;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(InfluxProgram, PushesTheSampleThenOnlyWhatIsNewAndExits2OnARefusal) {
  TempFolder folder;
  ASSERT_EQ(Archive(folder, {"add", "--station", "DL1ABC", KVT_SAMPLES "/pass.kss"}).exitStatus, 0);
  SharedInfluxd().CreateDatabase("sample");
  const std::string url = SharedInfluxd().WriteUrl("sample");

  const ProgramRun first = Archive(folder, {"push", url});
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  const std::int64_t points = PointCount("sample");
  EXPECT_GT(points, 100);
  EXPECT_EQ(first.out,
            "pushed " + std::to_string(points) + " records (" + std::to_string(points) + " lines) to " + url + "\n");

  const ProgramRun second = Archive(folder, {"push", url});
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(second.out, "nothing new to push to " + url + "\n");

  const std::string missing = SharedInfluxd().BaseUrl() + "/write?db=nosuchdatabase&u=ham&p=secret";
  const ProgramRun refused = Archive(folder, {"push", missing});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "zevorin-kvt-archive: " + SharedInfluxd().BaseUrl() +
                             "/write?db=nosuchdatabase&u=ham&p=... refused the records: 404 Not Found: "
                             "database not found: \"nosuchdatabase\"\n");

  sharetest::TestHttpServer loopback;
  loopback.AnswerWith(sharetest::Reply::Json(401, "Unauthorized", R"({"error":"authorization failed"})"));
  const std::string hostAndPort = loopback.BaseUrl().substr(std::string("http://").size());
  const ProgramRun unauthorized = Archive(folder, {"push", "http://ham:secret@" + hostAndPort + "/write?db=kvt"});
  EXPECT_EQ(unauthorized.exitStatus, 2);
  EXPECT_EQ(unauthorized.err, "zevorin-kvt-archive: " + loopback.BaseUrl() +
                                  "/write?db=kvt refused the records: 401 Unauthorized: authorization failed\n");

  const ProgramRun usage = Archive(folder, {"push", "http://127.0.0.1:1/query?db=kvt"});
  EXPECT_EQ(usage.exitStatus, 2);
  EXPECT_NE(usage.err.find("is no write URL"), std::string::npos) << usage.err;
}

TEST(InfluxProgram, LiveReceptionPushesEachRecordAsItComes) {
  TempFolder folder;
  fixtures::KissServer modem;
  SharedInfluxd().CreateDatabase("live_program");
  const auto frame = [](int edac) {
    return logmaker::ModemFrame(0,
                                logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 1, 2, {3, 4, 5, 6, 7, 8, 9})));
  };
  RunOptions options;
  options.environment = {"LC_ALL=C", "XDG_DATA_HOME=" + folder.File("data")};
  options.whileRunning = [&](pid_t program) {
    ASSERT_TRUE(modem.Accept());
    for (int i = 0; i < 3; ++i) {
      modem.Send(logmaker::ModemTime(kPass + i * 4000));
      modem.Send(frame(i));
    }
    EXPECT_TRUE(WaitFor([] { return PointCount("live_program") == 3; }));
    ::kill(program, SIGINT);
  };
  const ProgramRun live = clitest::RunProgram(KVT_DECODE_PROGRAM,
                                              {"--live", "127.0.0.1:" + std::to_string(modem.Port()), "--comment",
                                               "DL1ABC", "--influx", SharedInfluxd().WriteUrl("live_program")},
                                              folder.Path(), options);
  EXPECT_EQ(live.exitStatus, 0) << live.err;
  EXPECT_NE(live.err.find("zevorin-kvt-decode: influx: 3 records pushed\n"), std::string::npos) << live.err;
  const nlohmann::json series = SharedInfluxd().Points("live_program", "station");
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0]["tags"]["station"], "DL1ABC");
  EXPECT_EQ(series[0]["values"][2][0], kPass + 8000);
}

}  // namespace
}  // namespace kvt
