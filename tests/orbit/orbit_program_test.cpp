// zevorin-kvt-archive's tle and predict, run as a user would: element sets
// kept in the archive with their epochs, passes from the archive or a file.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "archive/archive_fixtures.h"
#include "base/utc_time.h"
#include "cli/program_run.h"
#include "support/temp_folder.h"
#include "support/test_http_server.h"

namespace kvt {
namespace {

using clitest::ProgramRun;
using fixtures::TempFolder;
using nlohmann::json;

// The later set's epoch 08266.00000000 is day 266 of 2008, 2008-09-22T00:00:00Z, as the list later
// shows.
constexpr const char* kIss =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
// The same orbit told again a day and a half later: a newer epoch.
constexpr const char* kIssLater =
    "1 25544U 98067A   08266.00000000 -.00002182  00000-0 -11606-4 0  2921\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
// A deep-space orbit of the published verification set (period 20 hours).
constexpr const char* kDeepSpace =
    "1 04632U 70093B   04031.91070959 -.00000084  00000-0  10000-3 0  9955\n"
    "2 04632  11.4628 273.1101 1450506 207.6000 143.9350  1.20231981 44145\n";
// Latitude and longitude in degrees, altitude in metres, in the form --position takes.
constexpr const char* kPlace = "49.73145,8.95564,120";

// The window's settings are the folder's own (none unless a test writes them), never the user's.
clitest::RunOptions OwnConfig(const TempFolder& folder) {
  clitest::RunOptions options;
  // Points the program's configuration folder into the temporary folder.
  options.environment.push_back("XDG_CONFIG_HOME=" + folder.File("config"));
  return options;
}

ProgramRun Archive(const TempFolder& folder, std::vector<std::string> arguments) {
  // Prepends the archive database in the folder and runs with the folder as working directory, so
  // relative names such as iss.tle resolve there.
  arguments.insert(arguments.begin(), {"--archive", folder.File("a.sqlite")});
  return clitest::RunProgram(KVT_ARCHIVE_PROGRAM, arguments, folder.Path(), OwnConfig(folder));
}

// One JSON value per output line; a line that is not JSON makes json::parse throw and the test
// fail.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

TEST(ElementSetProgram, KeepsEveryEpochOnceAndRefusesABadFileWhole) {
  TempFolder folder;
  folder.Write("iss.tle", std::string(kIss) + kIssLater);
  ProgramRun add = Archive(folder, {"tle", "add", "iss.tle"});
  ASSERT_EQ(add.exitStatus, 0) << add.err;
  EXPECT_EQ(add.out, "iss.tle: 2 element sets added, 0 known\n");
  // Adding the same file again counts both sets as known: each epoch is kept once.
  EXPECT_EQ(Archive(folder, {"tle", "add", "iss.tle"}).out, "iss.tle: 0 element sets added, 2 known\n");

  // A wrong checksum on the file's fourth line (the second set's line 1); a deep-space orbit.
  std::string bad = std::string(kIss) + kIssLater;
  // size() - 2 skips the final newline, so rfind finds the newline ending the file's fourth line;
  // the byte before it is that line's checksum column.
  bad[bad.rfind('\n', bad.size() - 2) - 1] = '0';
  folder.Write("bad.tle", bad);
  folder.Write("deep.tle", kDeepSpace);
  const struct {
    const char* file;
    const char* message;
  } refusals[] = {
      {"bad.tle", "bad.tle: line 4: checksum is '0', the line's digits give 1"},
      {"deep.tle", "deep.tle: satellite 4632, epoch 2004-01-31T21:51:25Z: a deep-space orbit (period 1198 min"},
  };
  // The deep-space period is 1440 / 1.20231981 ≈ 1197.7 min, given as 1198; epoch 04031.91070959
  // is 31 January, 0.91070959 × 86400 ≈ 78685 s, 21:51:25.
  for (const auto& refusal : refusals) {
    const ProgramRun run = Archive(folder, {"tle", "add", refusal.file});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
  }

  // The list still holds only the two ISS sets, oldest epoch first.
  const std::vector<json> sets = JsonLines(Archive(folder, {"tle", "list", "--json"}).out);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0]["epoch"], "2008-09-20T12:25:40.104Z");
  EXPECT_EQ(sets[0]["name"], "ISS (ZARYA)");
  EXPECT_EQ(sets[1]["epoch"], "2008-09-22T00:00:00.000Z");
  // line1 is kept without its newline, its 69 columns.
  EXPECT_EQ(sets[1]["line1"], std::string(kIssLater).substr(0, 69));
}

// A set's lines as the database's /api/tle/ gives them.
json DbItem(const std::string& threeLines) {
  std::istringstream lines(threeLines);
  std::string name, line1, line2;
  if (threeLines.rfind("1 ", 0) != 0) std::getline(lines, name);
  std::getline(lines, line1);
  std::getline(lines, line2);
  return {{"tle0", name.empty() ? "" : "0 " + name}, {"tle1", line1}, {"tle2", line2}, {"tle_source", "test"},
          {"norad_cat_id", std::stol(line1.substr(2, 5))}, {"updated", "2008-09-22T01:00:00+0000"}};
}

TEST(ElementSetProgram, SyncsFromTheDatabaseWithItsToken) {
  TempFolder folder;
  std::string bad = kIssLater;
  bad[bad.size() - 2] = '0';  // line 2's checksum
  const json items = json::array({DbItem(kIss), DbItem(kIssLater), DbItem(bad), DbItem(kDeepSpace)});
  sharetest::TestHttpServer server;
  server.AnswerBy([&](const sharetest::RecordedRequest& request) {
    const auto token = request.headers.find("authorization");
    // A request without exactly this authorization header gets 401 with a detail text.
    if (token == request.headers.end() || token->second != "Token s3cret-token") {
      return sharetest::Reply::Json(401, "Unauthorized", R"({"detail": "Invalid token."})");
    }
    return sharetest::Reply::Json(200, "OK", items.dump());
  });
  const std::vector<std::string> sync{"tle", "sync", "--norad", "25544", "--url", server.BaseUrl()};

  std::vector<std::string> withToken = sync;
  withToken.insert(withToken.end(), {"--token", "s3cret-token"});
  ProgramRun run = Archive(folder, withToken);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Items 1 and 2 are added; the third, with its bad checksum, is named on stderr and left out
  // without failing the sync.
  EXPECT_EQ(run.out, "synced element sets of 25544 from " + server.BaseUrl() + ": 2 element sets added, 0 known\n");
  EXPECT_NE(run.err.find("left out: item 3: line 2: checksum"), std::string::npos) << run.err;
  // The satellite is asked for by a query on the TLE path.
  EXPECT_EQ(server.Requests().at(0).path, "/api/tle/?norad_cat_id=25544");
  EXPECT_EQ(JsonLines(Archive(folder, {"tle", "list", "--json"}).out).size(), 2u);
  // A second sync finds both sets known.
  EXPECT_NE(Archive(folder, withToken).out.find(": 0 element sets added, 2 known"), std::string::npos);

  std::vector<std::string> wrongToken = sync;
  wrongToken.insert(wrongToken.end(), {"--token", "wrong-token"});
  run = Archive(folder, wrongToken);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("the database refused the token: 401 Unauthorized: Invalid token."), std::string::npos)
      << run.err;
  // The token given is never echoed in the error text.
  EXPECT_EQ(run.err.find("wrong-token"), std::string::npos);
  EXPECT_NE(Archive(folder, sync).err.find("without a token (give one with --token T)"), std::string::npos);
}

TEST(PredictProgram, PassesWithTheSetOfTheirTimeFromTheArchiveAsFromAFile) {
  TempFolder folder;
  folder.Write("iss.tle", std::string(kIss) + kIssLater);
  ASSERT_EQ(Archive(folder, {"tle", "add", "iss.tle"}).exitStatus, 0);
  // 24 hours from noon on 21 September take in passes before and after the later set's epoch at
  // midnight.
  const std::vector<std::string> when{"--position", kPlace, "--from", "2008-09-21T12:00", "--hours", "24", "--json"};
  std::vector<std::string> fromArchive{"predict", "--norad", "25544"};
  fromArchive.insert(fromArchive.end(), when.begin(), when.end());
  std::vector<std::string> fromFile{"predict", "--tle", "iss.tle"};
  fromFile.insert(fromFile.end(), when.begin(), when.end());

  const ProgramRun archived = Archive(folder, fromArchive);
  ASSERT_EQ(archived.exitStatus, 0) << archived.err;
  // The archive and the file hold the same two sets, so both runs must print the same passes.
  EXPECT_EQ(archived.out, clitest::RunProgram(KVT_ARCHIVE_PROGRAM, fromFile, folder.Path(), OwnConfig(folder)).out);
  const std::vector<json> passes = JsonLines(archived.out);
  ASSERT_GE(passes.size(), 4u);
  bool older = false, newer = false;
  for (const json& pass : passes) {
    for (const char* key : {"aos", "tca", "los"}) ASSERT_TRUE(pass[key].is_string()) << pass;
    EXPECT_LT(pass["aos"].get<std::string>(), pass["tca"].get<std::string>());
    EXPECT_LT(pass["tca"].get<std::string>(), pass["los"].get<std::string>());
    EXPECT_GT(pass["max_elevation"].get<double>(), 0);
    for (const char* key : {"aos_azimuth", "tca_azimuth", "los_azimuth"}) {
      EXPECT_GE(pass[key].get<double>(), 0);
      EXPECT_LT(pass[key].get<double>(), 360);
    }
    // Until the second set's epoch the first one tells the orbit.
    const bool beforeSecond = pass["tca"].get<std::string>() < "2008-09-22T00:00:00Z";
    EXPECT_EQ(pass["element_set_epoch"], beforeSecond ? "2008-09-20T12:25:40Z" : "2008-09-22T00:00:00Z");
    (beforeSecond ? older : newer) = true;
  }
  // Each of the two sets must have told at least one pass.
  EXPECT_TRUE(older && newer);

  // Above a minimum elevation: the same passes, fewer.
  fromArchive.insert(fromArchive.end(), {"--min-elevation", "30"});
  const std::vector<json> high = JsonLines(Archive(folder, fromArchive).out);
  // Fewer passes, each at least 30° at its highest.
  EXPECT_LT(high.size(), passes.size());
  for (const json& pass : high) EXPECT_GE(pass["max_elevation"].get<double>(), 30);
}

TEST(PredictProgram, SaysWhatIsMissingOrWrong) {
  TempFolder folder;
  folder.Write("iss.tle", kIss);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"predict", "--tle", "iss.tle"}, "'predict' needs the station's place: --position LAT,LON[,ALT_M]"},
      {{"predict", "--tle", "iss.tle", "--position", "91,8"}, "the latitude 91 is not between -90 and 90"},
      {{"predict", "--tle", "iss.tle", "--position", kPlace, "--norad", "1"}, "no element set of satellite 1 in iss.tle"},
      {{"predict", "--tle", "iss.tle", "--position", kPlace, "--min-elevation", "91"}, "'--min-elevation' needs degrees"},
      {{"predict", "--position", kPlace}, "no element set in the archive"},
      {{"tle"}, "'tle' needs what to do"},
      {{"tle", "add"}, "'tle add' needs at least one FILE"},
  };
  folder.Write("empty.tle", "\n");
  // Makes the archive, with no element set in it.
  EXPECT_NE(Archive(folder, {"tle", "add", "empty.tle"}).err.find("empty.tle: no element set in it"), std::string::npos);
  // Each misuse or bad value ends with status 2 and its message on stderr.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramRun run = Archive(folder, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(PassesProgram, ReceivedPassesWithTheSkyAndTheFramesByElevation) {
  TempFolder folder;
  folder.Write("iss.tle", kIss);
  ASSERT_EQ(Archive(folder, {"tle", "add", "iss.tle"}).exitStatus, 0);
  // Heard during the pass from 19:52 to 20:02, and at 15:00 (another station's, with the satellite far away).
  const std::int64_t overhead = *ParseTimeArgument("2008-09-20T19:53:00");
  const std::int64_t away = *ParseTimeArgument("2008-09-20T15:00:00");
  folder.Write("overhead.kss", archivetest::MakePass(3, 90, overhead).log);
  // The away log's 20 frames all fall while the satellite is below the station's horizon.
  folder.Write("away.kss", archivetest::MakePass(5, 20, away).log);
  ASSERT_EQ(Archive(folder, {"add", "--station", "DL1ABC", "overhead.kss", "away.kss"}).exitStatus, 0);

  const ProgramRun run = Archive(folder, {"passes", "--json", "--position", kPlace});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<json> passes = JsonLines(run.out);
  // Passes come in time order: the 15:00 one first, with no elevation values and all 20 frames
  // below the horizon.
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0]["max_elevation"].is_null());
  EXPECT_EQ(passes[0]["frames_below_horizon"], 20);
  EXPECT_TRUE(passes[0]["lowest_elevation"].is_null());

  const std::vector<json> predicted = JsonLines(
      Archive(folder, {"predict", "--position", kPlace, "--from", "2008-09-20T19:00", "--hours", "2", "--json"}).out);
  // Two hours from 19:00 hold just the one pass heard overhead.
  ASSERT_EQ(predicted.size(), 1u);
  const json& received = passes[1];
  // The same pass, searched from another start: the same to the second and within the culmination's precision.
  for (const char* key : {"aos", "los"}) EXPECT_EQ(received[key], predicted[0][key]) << key;
  EXPECT_NEAR(received["max_elevation"].get<double>(), predicted[0]["max_elevation"].get<double>(), 0.1);
  for (const char* key : {"aos_azimuth", "tca_azimuth", "los_azimuth"}) {
    EXPECT_NEAR(received[key].get<double>(), predicted[0][key].get<double>(), 0.5) << key;
  }
  int framed = 0;
  for (const json& count : received["frames_by_elevation"]) framed += count.get<int>();
  EXPECT_EQ(framed, 90);
  // Nine bands of 10°, labelled 0° to 80°, whose counts add up to the overhead log's 90 frames.
  EXPECT_EQ(received["frames_by_elevation"].size(), 9u);
  EXPECT_EQ(received["frames_below_horizon"], 0);
  EXPECT_GT(received["lowest_elevation"].get<double>(), 0);
  EXPECT_LT(received["lowest_elevation"].get<double>(), 10);

  // Without the place, passes are as they were.
  EXPECT_FALSE(JsonLines(Archive(folder, {"passes", "--json"}).out).at(1).contains("max_elevation"));
  const std::string text = Archive(folder, {"passes", "--position", kPlace}).out;
  // The text form gives the culmination to one decimal.
  EXPECT_NE(text.find("TCA el 68.2"), std::string::npos) << text;
  // Over the mission: the frames of both passes by elevation, the last line.
  std::string mission = "all passes  frames by elevation ";
  // Built from the received pass's bands; the away pass adds only below-horizon frames, so its 20
  // show only at the end.
  for (int band = 0; band < 9; ++band) {
    mission += " " + std::to_string(band * 10) + "°: " + std::to_string(received["frames_by_elevation"][band].get<int>());
  }
  EXPECT_TRUE(text.ends_with(mission + "  below the horizon: 20\n")) << text;
}

TEST(PredictProgram, WithoutPositionTheWindowsPlace) {
  TempFolder folder;
  folder.Write("iss.tle", kIss);
  ASSERT_EQ(Archive(folder, {"tle", "add", "iss.tle"}).exitStatus, 0);
  folder.Write("overhead.kss", archivetest::MakePass(3, 90, *ParseTimeArgument("2008-09-20T19:53:00")).log);
  ASSERT_EQ(Archive(folder, {"add", "--station", "DL1ABC", "overhead.kss"}).exitStatus, 0);
  const std::vector<std::string> commands[] = {
      {"predict", "--from", "2008-09-20T12:00", "--hours", "24", "--json"},
      {"passes", "--json"},
  };
  std::filesystem::create_directories(folder.File("config/zevorin-kvt"));
  // Found through XDG_CONFIG_HOME as OwnConfig sets it; the place under [Sharing] has no altitude.
  folder.Write("config/zevorin-kvt/window.conf", "[Modem]\nHost=localhost\n\n[Sharing]\nLatitude=49.73145\nLongitude=8.95564\n");
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> placed = command;
    // The same place given on the command line, also without altitude, as the output to match.
    placed.insert(placed.end(), {"--position", "49.73145,8.95564"});
    const ProgramRun given = Archive(folder, placed);
    ASSERT_EQ(given.exitStatus, 0) << given.err;
    ASSERT_NE(given.out.find("max_elevation"), std::string::npos);
    const ProgramRun kept = Archive(folder, command);
    EXPECT_EQ(kept.exitStatus, 0) << kept.err;
    // Without --position the commands take the window's place and print the same.
    EXPECT_EQ(kept.out, given.out);
  }
}

}  // namespace
}  // namespace kvt
