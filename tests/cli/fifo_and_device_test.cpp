// A log that is no regular file: a FIFO is decoded as its writer writes
// (its open never waits for the writer, and a stop signal is heard while it
// is silent); a device is refused; nothing but a regular file goes into the
// archive, which reads a log again.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/program_run.h"
#include "support/case_names.h"
#include "support/log_fixtures.h"

namespace kvt::clitest {
namespace {

using fixtures::Bytes;
using fixtures::operator+;
using fixtures::PrintTo;
using fixtures::TempFolder;

constexpr auto kGrace = std::chrono::seconds(5);

Bytes OneRecordLog() {
  return fixtures::TimestampFrame("[RX] 2008-03-29 14:22:31.250 UTC") +
         fixtures::TelemetryFrame(0x1234, 0x81, 0x49, {172, 100, 130, 168, 155, 189, 182});
}

TEST(FifoLog, ASilentFifoIsStoppedBySignal) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.File("fifo.kss").c_str(), 0600), 0);  // no writer will come
  RunOptions options;
  bool stoppedInTime = false;
  options.whileRunning = [&](pid_t program) {
    // Once it has the FIFO open (or after a while: one that waits in its open never has), it is told to stop.
    for (int i = 0; i < 500 && !HoldsOpen(program, folder.File("fifo.kss")); ++i) ::usleep(10000);
    ::usleep(100000);
    stoppedInTime = StopWithin(program, SIGTERM, kGrace);
  };

  const ProgramRun run = RunDecoder({"--no-reports", "fifo.kss"}, folder.Path(), options);

  EXPECT_TRUE(stoppedInTime);
  EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.out << run.err;
}

TEST(FifoLog, IsDecodedAsItsWriterWrites) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.File("fifo.kss").c_str(), 0600), 0);
  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    ::usleep(200000);  // the program is waiting when the writer comes
    const int writer = ::open(folder.File("fifo.kss").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const Bytes log = OneRecordLog();
    EXPECT_EQ(::write(writer, log.data(), log.size()), static_cast<ssize_t>(log.size()));
    ::close(writer);
    if (!ExitsWithin(program, kGrace)) StopWithin(program, SIGKILL, kGrace);  // it ends with the writer
  };

  const ProgramRun run = RunDecoder({"--no-reports", "fifo.kss"}, folder.Path(), options);

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("fifo.kss: 1 telemetry record,"), std::string::npos) << run.out;
}

// Each case runs against a FIFO whose writer never comes: a program that
// opened it to read would wait for ever.
struct RefusalCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  std::string told;  // on standard output or standard error
};

const RefusalCase kRefusals[] = {
    {"decode a device", KVT_DECODE_PROGRAM, {"--no-reports", "/dev/zero"},
     "/dev/zero: not read: not a regular file or a FIFO"},
    {"decode a FIFO into the archive", KVT_DECODE_PROGRAM, {"--no-reports", "--archive=a.sqlite", "fifo.kss"},
     "fifo.kss: not read: not a regular file: only a file goes into the archive"},
    {"add a FIFO", KVT_ARCHIVE_PROGRAM, {"--archive", "a.sqlite", "add", "fifo.kss"},
     "fifo.kss: not a regular file: only a file goes into the archive"},
    {"add a device", KVT_ARCHIVE_PROGRAM, {"--archive", "a.sqlite", "add", "/dev/zero"},
     "/dev/zero: not a regular file: only a file goes into the archive"},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsToldAtOnceAndAddsNothing) {
  const RefusalCase& c = GetParam();
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.File("fifo.kss").c_str(), 0600), 0);
  RunOptions options;
  options.whileRunning = [&](pid_t program) {
    // Refused at once: still running after a while, it is told to stop.
    if (!ExitsWithin(program, std::chrono::seconds(3))) StopWithin(program, SIGTERM, kGrace);
  };

  const ProgramRun run = RunProgram(c.program, c.arguments, folder.Path(), options);

  EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find(c.told), std::string::npos) << run.out << run.err;
  if (folder.Has("a.sqlite")) {
    const ProgramRun stats = RunProgram(KVT_ARCHIVE_PROGRAM, {"--archive", "a.sqlite", "stats", "--json"},
                                        folder.Path());
    EXPECT_NE(stats.out.find("\"records\": 0"), std::string::npos) << stats.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, testing::ValuesIn(kRefusals), fixtures::CaseName());

}  // namespace
}  // namespace kvt::clitest
