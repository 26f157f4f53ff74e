// push and --live --influx run as programs, against the real influxd.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "cli/program_run.h"
#include "influxd_server.h"
#include "support/test_http_server.h"
#include "support/kiss_server.h"
#include "support/temp_folder.h"
#include "share/sids_form.h"
#include "sync_fake_database.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using clitest::ProgramRun;
using clitest::RunOptions;
using fixtures::TempFolder;
using influxtest::SharedInfluxd;

// Runs the archive and decode programs as child processes against a shared influxd, then checks
// their stdout, stderr, exit status and the points that arrive. Each test makes its own temporary
// folder, and every Archive call in one test works on the single archive file in it. That lets an
// add or import come first and a later push see the same records. Each test creates a database
// under its own name on the shared server, so it reads back only its own points. The live test
// feeds the decode program through a KISS server fixture while it runs, then stops it with SIGINT.
constexpr std::int64_t kPass = 1709967903250;  // 2024-03-09 07:05:03.250 UTC

// Puts --archive with a.sqlite inside the folder in front of the arguments, so every call made
// with one folder shares one archive.
ProgramRun Archive(const TempFolder& folder, std::vector<std::string> arguments, const RunOptions& options = {}) {
  arguments.insert(arguments.begin(), {"--archive", folder.File("a.sqlite")});
  return clitest::RunProgram(KVT_ARCHIVE_PROGRAM, arguments, folder.Path(), options);
}

std::int64_t PointCount(const std::string& database) { return SharedInfluxd().PointCount(database); }

// A frame export as a telemetry database gives it: one frame heard by a station a line.
struct Heard {
  std::int64_t ms;
  // A different EDAC makes otherwise equal frames distinct records. The same EDAC, battery and
  // time from another station make one record heard twice.
  int edac;
  std::uint8_t battery;
  std::string station;
};

// Writes the list as the text a telemetry database exports, then imports it into the folder's
// archive. Only the EDAC and the first channel byte vary; the status bytes and the other channels
// are fixed.
void AddHeard(const TempFolder& folder, const std::vector<Heard>& heard) {
  std::string text;
  for (const Heard& h : heard) {
    const Payload payload = logmaker::TelemetryPayload(h.edac, 1, 2, {h.battery, 4, 5, 6, 7, 8, 9});
    // Each line holds the ISO time with milliseconds, the AX.25 frame as hex, an empty field and
    // the station.
    text += synctest::IsoMs(h.ms) + "|" + HexText(logmaker::TelemetryAx25(payload)) + "||" + h.station + "\n";
  }
  folder.Write("heard.txt", text);
  const ProgramRun added = Archive(folder, {"import", folder.File("heard.txt")});
  ASSERT_EQ(added.exitStatus, 0) << added.err;
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// Polls every 50 ms, at most 400 times (about 20 s), and returns false if done never became true.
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
  // The sample pass holds more than 100 records, all heard by one station, so the record and line
  // counts printed are equal.
  EXPECT_GT(points, 100);
  EXPECT_EQ(first.out,
            "pushed " + std::to_string(points) + " records (" + std::to_string(points) + " lines) to " + url + "\n");

  // Same archive and URL: the push state stored by the first push leaves nothing to send.
  const ProgramRun second = Archive(folder, {"push", url});
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(second.out, "nothing new to push to " + url + "\n");

  // A missing database answers 404. The program exits 2, prints nothing on stdout and shows the u
  // and p values only as "...".
  const std::string missing = SharedInfluxd().BaseUrl() + "/write?db=nosuchdatabase&u=ham&p=secret";
  const ProgramRun refused = Archive(folder, {"push", missing});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "zevorin-kvt-archive: " + SharedInfluxd().BaseUrl() +
                             "/write?db=nosuchdatabase&u=...&p=... refused the records: 404 Not Found: "
                             "database not found: \"nosuchdatabase\"\n");

  sharetest::TestHttpServer loopback;
  loopback.AnswerWith(sharetest::Reply::Json(401, "Unauthorized", R"({"error":"authorization failed"})"));
  // Drops the scheme so that credentials can be put in front of the host and port.
  const std::string hostAndPort = loopback.BaseUrl().substr(std::string("http://").size());
  // Credentials in the user part of the URL must not reach the message, which shows only the
  // server's base URL.
  const ProgramRun unauthorized = Archive(folder, {"push", "http://ham:secret@" + hostAndPort + "/write?db=kvt"});
  EXPECT_EQ(unauthorized.exitStatus, 2);
  EXPECT_EQ(unauthorized.err, "zevorin-kvt-archive: " + loopback.BaseUrl() +
                                  "/write?db=kvt refused the records: 401 Unauthorized: authorization failed\n");

  // A /query path is not a write endpoint; it ends with exit 2 and the message checked below.
  const ProgramRun usage = Archive(folder, {"push", "http://127.0.0.1:1/query?db=kvt"});
  EXPECT_EQ(usage.exitStatus, 2);
  EXPECT_NE(usage.err.find("is no write URL"), std::string::npos) << usage.err;
}

TEST(InfluxProgram, TheServerHoldsAPointForEachRecordAndStationEvenWithinOneMillisecond) {
  TempFolder folder;
  std::vector<Heard> heard;
  // Sixty records within one millisecond, told apart by their EDAC.
  for (int i = 0; i < 60; ++i) heard.push_back({kPass, i, 10, "DL1ABC"});
  // Same frame and time as the first one: the first record heard by a second station, so 60
  // records make 61 lines.
  heard.push_back({kPass, 0, 10, "OK2XYZ"});
  AddHeard(folder, heard);
  SharedInfluxd().CreateDatabase("one_ms_program");
  const std::string url = SharedInfluxd().WriteUrl("one_ms_program");
  const ProgramRun pushed = Archive(folder, {"push", url});
  EXPECT_EQ(pushed.exitStatus, 0) << pushed.err;
  EXPECT_EQ(pushed.out, "pushed 60 records (61 lines) to " + url + "\n");
  EXPECT_EQ(PointCount("one_ms_program"), 61);

  // export --format influx prints the very lines: one time per record.
  const std::string lines = Archive(folder, {"export", "--format", "influx"}).out;
  EXPECT_EQ(LineCount(lines), 61u);
  std::set<std::string> times;
  // Takes the last space-separated field of each line, which is the timestamp in nanoseconds.
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    times.insert(lines.substr(lines.rfind(' ', end) + 1, end - lines.rfind(' ', end) - 1));
  }
  // The two lines of the first record share one time, so 61 lines give 60 times. Each time is the
  // millisecond times 10^6 plus the record's number within it, 0 through 59.
  EXPECT_EQ(times.size(), 60u);
  EXPECT_EQ(*times.begin(), std::to_string(kPass) + "000000");
  EXPECT_EQ(*times.rbegin(), std::to_string(kPass) + "000059");

  // Again, all of it: the same points.
  EXPECT_EQ(Archive(folder, {"push", url, "--all"}).out, pushed.out);
  // The same series and time overwrite each other on the server, so the count stays at 61.
  EXPECT_EQ(PointCount("one_ms_program"), 61);
}

TEST(InfluxProgram, LinesRefusedForGoodAreNamedAndCountedAndTheOthersArrive) {
  TempFolder folder;
  constexpr std::int64_t kWeek = 7 * 24 * 3600 * 1000LL;
  // Seven records in the week of a text battery_bus_v, one before and one after.
  std::vector<Heard> heard{{kPass - 2 * kWeek, 1, 10, "DL1ABC"}, {kPass + 2 * kWeek, 3, 10, "DL1ABC"}};
  // kPass + 1000 through kPass + 7000 fall in the same week as the text value written below.
  for (int i = 1; i <= 7; ++i) heard.push_back({kPass + i * 1000, 10 + i, 10, "DL1ABC"});
  AddHeard(folder, heard);
  const std::string db = "conflict_program";
  SharedInfluxd().CreateDatabase(db);
  // A string battery_bus_v at kPass makes the server refuse float values for that field in that
  // week's shard.
  SharedInfluxd().Write(db, "zevorin_kvt,station=X battery_bus_v=\"text\" " + std::to_string(kPass) + "000000\n");
  const std::string url = SharedInfluxd().WriteUrl(db);
  const ProgramRun pushed = Archive(folder, {"push", url});
  EXPECT_EQ(pushed.exitStatus, 0) << pushed.err;
  // The two records weeks away arrive. The seven in the conflicting week are refused and dropped,
  // not retried.
  EXPECT_EQ(pushed.out, "pushed 2 records (2 lines) to " + url + "; 7 lines refused for good\n");
  // The first five named, the others counted.
  EXPECT_TRUE(pushed.err.starts_with("zevorin-kvt-archive: refused: 2024-03-09T07:05:04.250Z DL1ABC: 400 Bad Request: "
                                     "partial write: field type conflict"))
      << pushed.err;
  // Five named refusals plus one summary line; 7 - 5 leaves 2 "more lines".
  EXPECT_EQ(LineCount(pushed.err), 6u);
  EXPECT_TRUE(pushed.err.ends_with("\nzevorin-kvt-archive: 2 more lines refused\n")) << pushed.err;
  EXPECT_EQ(PointCount(db), 2);
  // Dropped lines count as done, so the next push has nothing left to send.
  EXPECT_EQ(Archive(folder, {"push", url}).out, "nothing new to push to " + url + "\n");
}

TEST(InfluxProgram, TheReadmesGrafanaQueryCountsEachRecordOnceAsTheArchiveDoes) {
  // Records heard by three stations read high, those heard by one low: a mean
  // over every station's points would lean towards the first.
  TempFolder folder;
  std::vector<Heard> heard;
  for (int i = 0; i < 30; ++i) {
    // For i = 0, 3, …, 27, ten records are heard by A, B and C with battery 200 + i. The twenty
    // others are heard by A alone with 100 + i, which gives 30 + 20 = 50 points.
    const bool many = i % 3 == 0;
    const auto battery = static_cast<std::uint8_t>(many ? 200 + i : 100 + i);
    for (const char* station : {"A", "B", "C"}) {
      if (many || station[0] == 'A') heard.push_back({kPass + i * 10'000, i, battery, station});
    }
  }
  AddHeard(folder, heard);
  SharedInfluxd().CreateDatabase("grafana");
  ASSERT_EQ(Archive(folder, {"push", SharedInfluxd().WriteUrl("grafana")}).exitStatus, 0);

  const ProgramRun points = Archive(folder, {"export", "--points", "1", "--channel", "1"});
  ASSERT_EQ(points.exitStatus, 0) << points.err;
  // The archive's own mean of channel 1, with one point for the whole range, counts each record
  // once.
  const double archiveMean = nlohmann::json::parse(points.out)["channels"][0]["mean"].get<double>();

  // The inner first() over 1 ns groups keeps one point per timestamp. Every record has its own
  // nanosecond, so the outer mean sees each record exactly once.
  const std::string documented =
      "SELECT mean(\"battery_bus_v\") FROM (SELECT first(\"battery_bus_v\") AS \"battery_bus_v\" FROM "
      "\"zevorin_kvt\" WHERE $timeFilter GROUP BY time(1ns) fill(none)) WHERE $timeFilter GROUP BY "
      "time($__interval) fill(none)";
  std::string readme;
  {
    std::ifstream file(KVT_SAMPLES "/../README.md");
    readme.assign(std::istreambuf_iterator<char>(file), {});
  }
  // As the README breaks it over lines: any run of spaces and line ends is one space.
  std::string readmeOnOneLine;
  // Spaces and newlines collapse into one space. Leading ones are dropped, because nothing is
  // appended while the result is still empty.
  for (const char c : readme) {
    const bool space = c == ' ' || c == '\n';
    if (!space || (!readmeOnOneLine.empty() && readmeOnOneLine.back() != ' ')) readmeOnOneLine += space ? ' ' : c;
  }
  EXPECT_NE(readmeOnOneLine.find(documented), std::string::npos);

  // As Grafana fills it in: the range of a dashboard, one interval over all of it.
  std::string query = documented;
  // The range runs from 60 s before kPass to 600 s after it. It covers all thirty records, which
  // lie 10 s apart up to kPass + 290 s.
  const std::string range =
      "time >= " + std::to_string(kPass - 60'000) + "ms AND time <= " + std::to_string(kPass + 600'000) + "ms";
  // Replaces every $timeFilter; 11 is the length of that placeholder and also of $__interval
  // below.
  for (std::size_t at; (at = query.find("$timeFilter")) != std::string::npos;) query.replace(at, 11, range);
  // A one-day interval puts every record into a single group, so the answer holds one value.
  query.replace(query.find("$__interval"), 11, "1d");
  const auto meanOf = [](const nlohmann::json& answer) {
    // First row, second column: the mean, which comes after the time column.
    return answer["results"][0]["series"][0]["values"][0][1].get<double>();
  };
  // The two means come from different computations, so they are compared within a relative 1e-9.
  EXPECT_NEAR(meanOf(SharedInfluxd().Query(query, "grafana")), archiveMean, 1e-9 * archiveMean);
  // What the query is for: every station's points alike count the records heard thrice thrice.
  EXPECT_GT(meanOf(SharedInfluxd().Query("SELECT mean(\"battery_bus_v\") FROM \"zevorin_kvt\"", "grafana")),
            archiveMean + 0.1);
}

TEST(InfluxProgram, LiveReceptionPushesEachRecordAsItComes) {
  TempFolder folder;
  fixtures::KissServer modem;
  SharedInfluxd().CreateDatabase("live_program");
  // Only the EDAC differs between the frames, so each frame is a record of its own.
  const auto frame = [](int edac) {
    return logmaker::ModemFrame(0,
                                logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 1, 2, {3, 4, 5, 6, 7, 8, 9})));
  };
  RunOptions options;
  // Sets XDG_DATA_HOME to a directory inside the temporary folder, so anything the program keeps
  // under that directory stays there.
  options.environment = {"LC_ALL=C", "XDG_DATA_HOME=" + folder.File("data")};
  // Runs while the program is running. It accepts the program's connection and sends a modem time
  // before each frame, 4 s apart. It waits until all three points are on the server and only then
  // sends the interrupt.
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
  // SIGINT ends live reception with exit status 0 and a count of the pushed records on stderr.
  EXPECT_EQ(live.exitStatus, 0) << live.err;
  EXPECT_NE(live.err.find("zevorin-kvt-decode: influx: 3 records pushed\n"), std::string::npos) << live.err;
  // Grouped by the station tag: one series only, carrying the --comment value as its station.
  const nlohmann::json series = SharedInfluxd().Points("live_program", "station");
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0]["tags"]["station"], "DL1ABC");
  // The third record takes the third modem time, kPass + 2 × 4000.
  EXPECT_EQ(series[0]["values"][2][0], kPass + 8000);
}

}  // namespace
}  // namespace kvt
