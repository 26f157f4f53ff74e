// zevorin-kvt-decode --live --during-passes against the tests' loopback
// modem, its sky running 3000 times faster than the real one: a log per
// pass named by its rise, nothing received in between, and neither open
// files nor memory growing from pass to pass.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "cli/program_run.h"
#include "support/kiss_server.h"
#include "support/log_fixtures.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using clitest::ProgramRun;
using clitest::RunOptions;
using fixtures::TempFolder;
using fixtures::operator+;

constexpr const char* kIss =
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
constexpr const char* kEvening = "1221933000";  // 2008-09-20T17:50Z, before the pass rising at 18:18

std::size_t OpenFiles(pid_t program) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd")) {
    ++count;
  }
  return count;
}

long ResidentKb(pid_t program) {
  std::ifstream status("/proc/" + std::to_string(program) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// How many logs of `folder` hold something.
int FilledLogs(const std::string& folder) {
  int filled = 0;
  std::error_code unknown;
  for (const auto& entry : std::filesystem::directory_iterator(folder, unknown)) {
    const std::uintmax_t size = entry.file_size(unknown);
    if (!unknown && size > 0) ++filled;
  }
  return filled;
}

TEST(PassServiceProgram, ALogPerPassAndNothingGrowsFromPassToPass) {
  TempFolder folder;
  folder.Write("iss.tle", kIss);
  fixtures::KissServer modem;
  // KVT_SERVICE_PASSES=300 runs a few hundred by hand (about 2 s each) and prints what it measured.
  const char* asked = std::getenv("KVT_SERVICE_PASSES");
  const int kPasses = asked ? std::max(6, std::atoi(asked)) : 6;
  std::vector<std::size_t> files;
  std::vector<long> memory;
  RunOptions options;
  options.environment.push_back(std::string("ZEVORIN_KVT_TEST_CLOCK=") + kEvening + " 3000");
  options.whileRunning = [&](pid_t program) {
    const clitest::StopsAtEnd stop(program, SIGTERM);
    for (int pass = 0; pass < kPasses; ++pass) {
      // Each pass connects anew; a telemetry frame sent while it is open lands in its log.
      ASSERT_TRUE(modem.Accept(std::chrono::seconds(30))) << "pass " << pass;
      const std::int64_t ms = 1221933000000 + pass * 6'000'000;
      modem.Send(logmaker::ModemTime(ms) +
                 logmaker::ModemFrame(0, logmaker::TelemetryAx25(logmaker::TelemetryPayload(pass, 1, 2, {1, 2, 3, 4, 5, 6, 7}))));
      files.push_back(OpenFiles(program));
      memory.push_back(ResidentKb(program));
    }
    // The last frame reaches its log before the stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FilledLogs(folder.File("passes")) < kPasses && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  const ProgramRun run =
      clitest::RunDecoder({"--live", "127.0.0.1:" + std::to_string(modem.Port()), "--during-passes", "--record-dir",
                           "passes", "--tle", "iss.tle", "--position", "49.73145,8.95564,120", "--no-reports"},
                          folder.Path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (const char* said : {"next pass: rises 2008-09-20T18:18:17Z, 15° high, sets 2008-09-20T18:2",
                           "; receiving in 27 min into passes/2008-09-20-1818.kss"}) {
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  }

  std::set<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("passes"))) {
    logs.insert(entry.path().filename().string());
  }
  ASSERT_GE(logs.size(), static_cast<std::size_t>(kPasses));
  // The passes served hold their frame; a pass begun while the stop was on its way may hold none.
  auto log = logs.begin();
  for (int pass = 0; pass < kPasses; ++pass, ++log) {
    EXPECT_GT(std::filesystem::file_size(folder.File("passes/" + *log)), 0u) << *log;
  }
  EXPECT_EQ(*logs.begin(), "2008-09-20-1818.kss");
  EXPECT_TRUE(logs.contains("2008-09-20-1952.kss"));
  // From the second pass on (the first has loaded what a run loads once), nothing grows.
  ASSERT_EQ(files.size(), static_cast<std::size_t>(kPasses));
  if (asked) {
    std::printf("%d passes: open files %zu at pass 2, %zu at the last; resident memory %ld kB at pass 2, %ld kB at the last\n",
                kPasses, files[1], files.back(), memory[1], memory.back());
  }
  EXPECT_EQ(files.back(), files[1]);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer holds freed memory back on purpose
  EXPECT_LT(memory.back() - memory[1], 512) << memory[1] << " kB, then " << memory.back() << " kB";
#endif
}

// No modem during a pass: tried again as --live does, said once, and the
// service goes on to the next pass.
TEST(PassServiceProgram, APassWithoutModemIsSaidOnceAndTheServiceGoesOn) {
  TempFolder folder;
  folder.Write("iss.tle", kIss);
  fixtures::KissServer modem;
  modem.StopListening();
  RunOptions options;
  // 18:15, the pass rising at 18:18; 300 times faster: its window lasts about two seconds.
  options.environment.push_back("ZEVORIN_KVT_TEST_CLOCK=1221934500 300");
  options.stderrPath = folder.File("err.txt");
  options.whileRunning = [&](pid_t program) {
    const clitest::StopsAtEnd stop(program, SIGTERM);
    EXPECT_TRUE(clitest::FileHoldsWithin(folder.File("err.txt"), "next pass: rises 2008-09-20T19:52",
                                         std::chrono::seconds(30)));
  };
  const ProgramRun run =
      clitest::RunDecoder({"--live", "127.0.0.1:" + std::to_string(modem.Port()), "--during-passes", "--record-dir",
                           "passes", "--tle", "iss.tle", "--position", "49.73145,8.95564,120", "--no-reports"},
                          folder.Path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::size_t said = 0;
  for (std::size_t at = run.err.find("no connection"); at != std::string::npos; at = run.err.find("no connection", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 1u) << run.err;
}

}  // namespace
}  // namespace kvt
