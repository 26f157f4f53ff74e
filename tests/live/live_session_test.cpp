// A reception recorded into a log: what goes into the log, and that the load
// over it gives what an offline decode of the log gives.

#include "live/live_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "load/load_log.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

// The time, in milliseconds, given to the first frame. Later frames add 2000 or 5000 ms to it,
// which moves their timestamps by that much.
constexpr std::int64_t kPassStart = 1206800551250;  // 2008-03-29 14:22:31.250 UTC

// Only the EDAC value varies between calls, so each decoded record can be told apart by it.
Bytes TelemetryAx25(int edac) {
  return logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 0x81, 0x42, {1, 2, 3, 4, 5, 6, 7}));
}

// A frame that is not telemetry, built from DataFrameBody with its first byte dropped. In the
// first test it gets logged but adds no record: record 2 there is the frame at kPassStart plus
// 5000.
Bytes OtherAx25() {
  const Bytes body = logmaker::DataFrameBody("APRS", 0, "QX2DE", 0, logmaker::AsBytes("=5130.15N/00007.42W-"));
  return Bytes(body.begin() + 1, body.end());
}

// What an offline decode of the log at `path` gives, its reports written beside a copy.
struct Offline {
  LoadSummary summary;
  fixtures::RecordingHost host;
  std::string tlm;
  std::string csv;
};
// The log is copied into another temporary folder, so the offline reports written beside the copy
// never overwrite the live session's own reports.
void DecodeOffline(const std::string& path, Offline& offline) {
  fixtures::TempFolder elsewhere;
  std::filesystem::copy_file(path, elsewhere.File("copy.kss"));
  LogFramer framer;
  offline.summary = LoadLog(framer, elsewhere.File("copy.kss"), offline.host);
  offline.tlm = elsewhere.Read("copy.tlm");
  offline.csv = elsewhere.Read("copy.csv");
}

// Record counts are asserted first, so the loop over slots 1 to Count never reads a slot that the
// offline table lacks.
void ExpectSameRecords(const RecordTable& live, const RecordTable& offline) {
  ASSERT_EQ(live.Count(), offline.Count());
  for (int n = 1; n <= live.Count(); ++n) EXPECT_EQ(live.Record(n), offline.Record(n)) << "slot " << n;
}

TEST(LiveSession, RecordsFramesAsOurLogsHoldThemAndDecodesThemAsOfflineWould) {
  fixtures::TempFolder folder;
  const std::string log = folder.File("live.kss");
  LogFramer framer;
  fixtures::RecordingHost host;
  LiveSession session(framer, host);
  ASSERT_EQ(session.Open(log), std::nullopt);

  session.Add(kPassStart, TelemetryAx25(1));
  session.Add(kPassStart + 2000, OtherAx25());
  // Two commits with frames in between. The CSV is read before Close and must already hold the
  // third frame's time.
  ASSERT_EQ(session.Commit(), std::nullopt);
  session.Add(kPassStart + 5000, TelemetryAx25(2));
  ASSERT_EQ(session.Commit(), std::nullopt);
  // The reports are up to date after each commit.
  EXPECT_NE(folder.Read("live.csv").find("2008-03-29 14:22:36.250"), std::string::npos);
  session.Close();

  // The log must equal each frame passed through AppendReceivedFrame, in the order added, with
  // nothing before, between or after them.
  Bytes expected;
  AppendReceivedFrame(expected, kPassStart, TelemetryAx25(1));
  AppendReceivedFrame(expected, kPassStart + 2000, OtherAx25());
  AppendReceivedFrame(expected, kPassStart + 5000, TelemetryAx25(2));
  EXPECT_EQ(fixtures::ReadFile(log), std::string(expected.begin(), expected.end()));

  Offline offline;
  DecodeOffline(log, offline);
  ExpectSameRecords(host.records, offline.host.records);
  EXPECT_EQ(host.records.Timestamp(2), "[RX] 2008-03-29 14:22:36.250 UTC");
  EXPECT_EQ(folder.Read("live.tlm"), offline.tlm);
  EXPECT_EQ(folder.Read("live.csv"), offline.csv);
}

// A station records several passes into one log: the earlier frames stay,
// the reports are made anew from the whole log, and the new frames follow.
TEST(LiveSession, AppendsToAnExistingLog) {
  fixtures::TempFolder folder;
  const std::string log = folder.File("passes.kss");
  // The existing log is a timestamp frame followed by a telemetry frame. Open decodes it into one
  // record before any new frame is added.
  const Bytes earlier = fixtures::TimestampFrame("[RX] 2008-03-28 10:00:00.000 UTC") +
                        fixtures::TelemetryFrame(7, 0, 0, {9, 9, 9, 9, 9, 9, 9});
  fixtures::WriteFile(log, earlier);
  // An older report stands in the .tlm's place. It must end up equal to what the offline decode of
  // the whole log writes.
  folder.Write("passes.tlm", std::string_view("an older report"));

  LogFramer framer;
  fixtures::RecordingHost host;
  LiveSession session(framer, host);
  ASSERT_EQ(session.Open(log), std::nullopt);
  EXPECT_EQ(host.records.Count(), 1);
  session.Add(kPassStart, TelemetryAx25(8));
  ASSERT_EQ(session.Commit(), std::nullopt);
  session.Close();

  Bytes expected = earlier;
  AppendReceivedFrame(expected, kPassStart, TelemetryAx25(8));
  EXPECT_EQ(fixtures::ReadFile(log), std::string(expected.begin(), expected.end()));
  Offline offline;
  DecodeOffline(log, offline);
  ExpectSameRecords(host.records, offline.host.records);
  EXPECT_EQ(folder.Read("passes.tlm"), offline.tlm);
}

TEST(LiveSession, RefusesALogItCannotUse) {
  fixtures::TempFolder folder;
  std::filesystem::create_directory(folder.File("folder.kss"));
  // One FEND, 600 data bytes and one FEND: 602 bytes. Open finds this frame too long and reports
  // the offset.
  fixtures::WriteFile(folder.File("broken.kss"), Bytes{0xC0} + Bytes(600, 0x41) + Bytes{0xC0});
  fixtures::WriteFile(folder.File("busy.kss"), Bytes{});
  ASSERT_EQ(::mkfifo(folder.File("pipe.kss").c_str(), 0600), 0);
  fixtures::WriteFile(folder.File("text.kss"), std::string_view("a text, no log"));
  // The link points at text.kss by a relative name. It must be refused as a link, not for the
  // content of the file it names.
  ASSERT_EQ(::symlink("text.kss", folder.File("link.kss").c_str()), 0);
  const UniqueFd held(::open(folder.File("busy.kss").c_str(), O_RDONLY));
  // flock locks belong to the open file description, so this lock, held through a separate
  // descriptor, makes Open see the file as locked even within the same process.
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"a folder", folder.File("folder.kss"), std::strerror(EISDIR)},
      {"a pipe", folder.File("pipe.kss"), "is not a regular file"},
      {"no KISS log", folder.File("broken.kss"), "is no KISS log (no kiss file at byte offset 513)"},
      {"recorded into by another program", folder.File("busy.kss"), "is being recorded into by another program"},
      {"a folder that does not exist", folder.File("nowhere/live.kss"), "No such file or directory"},
      {"a symbolic link", folder.File("link.kss"), "is a symbolic link"},
      {"a file that does not begin with FEND", folder.File("text.kss"), "is no KISS log (its first byte is no FEND"},
  };
  for (const Case& c : cases) {
    LogFramer framer;
    fixtures::RecordingHost host;
    LiveSession session(framer, host);
    const std::optional<std::string> problem = session.Open(c.path);
    ASSERT_TRUE(problem) << c.name;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << c.name << ": " << *problem;
  }
  // Refusing the broken log must leave all of its 602 bytes in place.
  EXPECT_EQ(fixtures::ReadFile(folder.File("broken.kss")).size(), 602u);
}

// A log whose last frame closed with its escape open: a frame of its own
// closes the escape, so that the frames appended decode as received.
TEST(LiveSession, AnEscapeLeftOpenIsClosedBeforeFramesAreAppended) {
  fixtures::TempFolder folder;
  const std::string log = folder.File("open.kss");
  // The last frame ends in FESC then FEND, so its escape is left open. The appended frame is full
  // of 0xDC and 0xDD bytes, the ones an open escape would misread, and its EDAC 0xDCDD must decode
  // intact.
  fixtures::WriteFile(log, Bytes{0xC0, 0x00, 0x41, 0xDB, 0xC0});
  LogFramer framer;
  fixtures::RecordingHost host;
  LiveSession session(framer, host);
  ASSERT_EQ(session.Open(log), std::nullopt);
  const std::vector<std::string> notes = session.TakeNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("escape"), std::string::npos) << notes[0];
  const Bytes ax25 = logmaker::TelemetryAx25(logmaker::TelemetryPayload(0xDCDD, 0xDC, 0xDD, {0xDC, 2, 3, 4, 5, 6, 7}));
  session.Add(kPassStart, ax25);
  ASSERT_EQ(session.Commit(), std::nullopt);
  session.Close();
  ASSERT_EQ(host.records.Count(), 1);
  EXPECT_EQ(host.records.Record(1).edac, 0xDCDD);
  Offline offline;
  DecodeOffline(log, offline);
  ExpectSameRecords(host.records, offline.host.records);
}

// A batch that cannot be written whole is neither in the log nor decoded.
TEST(LiveSession, ABatchThatCannotBeWrittenIsNeitherInTheLogNorDecoded) {
  fixtures::TempFolder folder;
  const std::string log = folder.File("live.kss");
  LogFramer framer;
  fixtures::RecordingHost host;
  host.reportSwitch = false;
  LiveSession session(framer, host);
  ASSERT_EQ(session.Open(log), std::nullopt);
  session.Add(kPassStart, TelemetryAx25(1));
  ASSERT_EQ(session.Commit(), std::nullopt);
  const std::size_t before = fixtures::ReadFile(log).size();

  // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE fails with EFBIG instead of ending the
  // process. The previous handler and limit are restored right after Commit.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Fifty bytes past the current size is too little for the next frame, so that frame cannot be
  // written whole.
  limit.rlim_cur = before + 50;  // less than one more frame
  ::setrlimit(RLIMIT_FSIZE, &limit);
  session.Add(kPassStart + 1000, TelemetryAx25(2));
  const std::optional<IoFailure> failure = session.Commit();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  // These checks come after the limit and handler are restored, because a failed ASSERT returns
  // from the test at once. The log must be back at its earlier size, with no second record
  // decoded.
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errorNumber, EFBIG);
  EXPECT_EQ(fixtures::ReadFile(log).size(), before);
  EXPECT_EQ(host.records.Count(), 1);
}

TEST(LiveSession, WithoutALogFramesAreDecodedOnly) {
  fixtures::TempFolder folder;
  LogFramer framer;
  fixtures::RecordingHost host;
  LiveSession session(framer, host);
  // An empty path means no log file at all. Open and Commit still succeed, and each frame is
  // decoded with its given time.
  ASSERT_EQ(session.Open(""), std::nullopt);
  session.Add(kPassStart, TelemetryAx25(3));
  ASSERT_EQ(session.Commit(), std::nullopt);
  session.Close();
  EXPECT_EQ(host.records.Count(), 1);
  EXPECT_EQ(host.records.Timestamp(1), "[RX] 2008-03-29 14:22:31.250 UTC");
}

}  // namespace
}  // namespace kvt
