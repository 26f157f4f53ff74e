// zevorin-kvt-decode --live --archive against a KISS server of the test's
// own that splits frames anywhere and drops the connection: every record of
// the log reaches the archive once, whatever the archive goes through (a
// program holding its write lock, a full disk, a kill -9 and a restart),
// and the reception never waits for it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "archive/archive_fixtures.h"
#include "cli/program_run.h"
#include "decoder/station_log.h"
#include "load/load_log.h"
#include "support/kiss_server.h"
#include "support/log_fixtures.h"

namespace kvt::clitest {
namespace {

using archivetest::kJan2024;
using archivetest::PayloadNumber;
using fixtures::Bytes;
using fixtures::operator+;
using fixtures::TempFolder;

constexpr char kStation[] = "QX1AB";

// A record as the log and the archive both give it.
struct Record {
  std::optional<std::int64_t> timeMs;
  Payload payload;
  auto operator<=>(const Record&) const = default;
};

void PrintTo(const Record& record, std::ostream* os) {
  *os << (record.timeMs ? std::to_string(*record.timeMs) : "no time") << " EDAC "
      << record.payload[kEdacHighIndex] * 256 + record.payload[kEdacLowIndex];
}

std::vector<Record> LogRecords(const std::string& path) {
  struct Collect : LoadHost {
    std::vector<Record> records;
    ReceptionTimeReader times;
    bool ReportSwitchOn() override { return false; }
    void RecordDecoded(int, const Payload& payload, std::string_view timestamp,
                       std::optional<std::int64_t> /*timeMs*/) override {
      records.push_back({times.Read(timestamp), payload});
    }
  } host;
  LogFramer framer;
  LoadLog(framer, path, host);
  std::sort(host.records.begin(), host.records.end());
  return host.records;
}

struct Archived {
  std::vector<Record> records;
  std::uint64_t receptions = 0;
};

Archived ArchiveContents(const std::string& path) {
  Archived archived;
  OpenedArchive opened = ArchiveStore::Open(path, OpenMode::ReadOnly);
  if (!opened.store) return archived;
  opened.store->ForEachRecord({}, true, [&](const ArchivedRecord& record) {
    archived.records.push_back({record.timeMs, record.payload});
    return true;
  });
  ArchiveStats stats;
  opened.store->Stats(stats);
  archived.receptions = stats.receptions;
  std::sort(archived.records.begin(), archived.records.end());
  return archived;
}

std::size_t ArchivedCount(const std::string& path) { return ArchiveContents(path).records.size(); }

// Every source the archive names, in the order they came.
std::vector<std::string> ArchiveSources(const std::string& path) {
  std::vector<std::string> sources;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT text FROM source ORDER BY id", -1, &query, nullptr);
    while (query && sqlite3_step(query) == SQLITE_ROW) {
      sources.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return sources;
}

// Frame n of the pass as the modem sends it: its time, then the telemetry frame.
Bytes ModemRecord(int n) {
  return logmaker::ModemTime(kJan2024 + n * 3000) +
         logmaker::ModemFrame(0x00, logmaker::TelemetryAx25(PayloadNumber(n + 1)));
}

Bytes ModemRecords(int from, int to) {
  Bytes stream;
  for (int n = from; n < to; ++n) stream = stream + ModemRecord(n);
  return stream;
}

// Sends `bytes` in pieces of 1 to 40 bytes: frames split anywhere.
void SendInPieces(fixtures::KissServer& server, const Bytes& bytes, std::mt19937& random) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - at, random() % 40 + 1);
    server.Send(std::span(bytes).subspan(at, piece));
    at += piece;
  }
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
  for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::size_t LinesIn(const std::string& path) {
  const std::string text = fixtures::ReadFile(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Another program writing to the archive: it holds the write lock while it lives.
class ArchiveWriterElsewhere {
 public:
  explicit ArchiveWriterElsewhere(const std::string& path) : store_(ArchiveStore::Open(path).store) {
    std::string error;
    if (store_) batch_.emplace(store_->Begin(error));
    EXPECT_EQ(error, "");
  }
  void Finish() { batch_.reset(); }

 private:
  std::unique_ptr<ArchiveStore> store_;
  std::optional<ArchiveStore::Batch> batch_;
};

class LiveArchive : public testing::Test {
 protected:
  ProgramRun Receive(const std::function<void(pid_t)>& whileRunning) {
    RunOptions options;
    options.stdoutPath = folder_.File("out.txt");
    options.whileRunning = whileRunning;
    return RunDecoder({"--live", "127.0.0.1:" + std::to_string(server_.Port()), "--record", "rec.kss", "--comment",
                       kStation, "--archive=" + archive_},
                      folder_.Path(), options);
  }

  std::size_t Printed() const { return LinesIn(folder_.File("out.txt")); }

  // Every record of the log is in the archive, once.
  void ExpectTheLogInTheArchiveOnce() {
    const std::vector<Record> logged = LogRecords(folder_.File("rec.kss"));
    const Archived archived = ArchiveContents(archive_);
    EXPECT_EQ(archived.records, logged);
    EXPECT_EQ(archived.receptions, logged.size());  // one station, one reception a record
  }

  TempFolder folder_;
  fixtures::KissServer server_;
  std::string archive_ = folder_.File("a.sqlite");
  std::mt19937 random_{20240101};
};

// Records go on being printed and logged while another program holds the
// archive's write lock; once it lets go, the archive catches up. Frames are
// split anywhere, and the connection drops inside one (that frame is lost to
// the log and the archive alike).
TEST_F(LiveArchive, ABusyArchiveNeverHoldsUpReception) {
  ArchiveWriterElsewhere other(archive_);
  const ProgramRun run = Receive([&](pid_t program) {
    const StopsAtEnd stop(program, SIGINT);
    ASSERT_TRUE(server_.Accept());
    SendInPieces(server_, ModemRecords(0, 20), random_);
    EXPECT_TRUE(WaitFor([&] { return Printed() == 20; })) << Printed();
    const Bytes cut = ModemRecord(20);
    server_.Send(std::span(cut).first(cut.size() / 2));
    server_.Disconnect();
    ASSERT_TRUE(server_.Accept());
    SendInPieces(server_, ModemRecords(21, 30), random_);
    EXPECT_TRUE(WaitFor([&] { return Printed() == 29; })) << Printed();
    std::this_thread::sleep_for(std::chrono::seconds(4));  // longer than the archive waits for another writer
    other.Finish();
    EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == 29; }));
  });

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  ExpectTheLogInTheArchiveOnce();
  EXPECT_EQ(LogRecords(folder_.File("rec.kss")).size(), 29u);
  EXPECT_EQ(Occurrences(run.err, "in use by another program"), 1u) << run.err;
  EXPECT_NE(run.err.find("archive: all 29 records of this reception are in the archive"), std::string::npos)
      << run.err;
}

// Killed while the archive was busy, so that its last records never went in:
// the next reception into the same log puts what the log holds in first.
TEST_F(LiveArchive, ARestartAfterAKillPutsInWhatTheLogHolds) {
  ProgramRun killed = Receive([&](pid_t program) {
    const StopsAtEnd stop(program, SIGKILL);
    ASSERT_TRUE(server_.Accept());
    SendInPieces(server_, ModemRecords(0, 10), random_);
    EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == 10; }));
    ArchiveWriterElsewhere other(archive_);
    SendInPieces(server_, ModemRecords(10, 30), random_);
    EXPECT_TRUE(WaitFor([&] { return Printed() == 30; }));
  });
  ASSERT_EQ(killed.exitStatus, -1);
  ASSERT_EQ(ArchivedCount(archive_), 10u);

  const ProgramRun again = Receive([&](pid_t program) {
    const StopsAtEnd stop(program, SIGINT);
    ASSERT_TRUE(server_.Accept());
    EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == 30; }));
    SendInPieces(server_, ModemRecords(30, 35), random_);
    EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == 35; }));
  });

  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(LogRecords(folder_.File("rec.kss")).size(), 35u);
  ExpectTheLogInTheArchiveOnce();
}

// A tmpfs of its own that the test can fill: a disk that runs full. Only
// root may mount one; elsewhere the test that needs it is skipped.
class SmallDisk {
 public:
  explicit SmallDisk(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=2m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Fills what is left of it; Free() gives it back.
  void Fill() {
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {}
    ::close(fd);
  }
  void Free() { std::filesystem::remove(path_ + "/filler"); }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A full disk for a few seconds: told once, truly; nothing is lost, as the
// records wait and go in once there is room again.
TEST_F(LiveArchive, AFullDiskForAWhileLosesNothingAndIsToldOnce) {
  SmallDisk disk(folder_.File("disk"));
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs needs root";
  archive_ = folder_.File("disk/a.sqlite");
  const ProgramRun run = Receive([&](pid_t program) {
    const StopsAtEnd stop(program, SIGINT);
    ASSERT_TRUE(server_.Accept());
    SendInPieces(server_, ModemRecords(0, 5), random_);
    EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == 5; }));
    disk.Fill();
    for (int n = 5; n < 105; ++n) {  // five seconds of frames
      server_.Send(ModemRecord(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(WaitFor([&] { return Printed() == 105; }));
    disk.Free();
    SendInPieces(server_, ModemRecords(105, 110), random_);
    EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == 110; }));
  });

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  ExpectTheLogInTheArchiveOnce();
  EXPECT_EQ(Occurrences(run.err, "full"), 1u) << run.err;
  EXPECT_EQ(run.err.find("nothing of this run"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("archive: all 110 records of this reception are in the archive"), std::string::npos)
      << run.err;
}

// Two runs against the same modem number their records alike: each run is
// a source of its own, named by the modem and its start in UTC.
TEST_F(LiveArchive, EachRunIsASourceOfItsOwn) {
  for (int run = 0; run < 2; ++run) {
    const ProgramRun live = Receive([&](pid_t program) {
      const StopsAtEnd stop(program, SIGINT);
      ASSERT_TRUE(server_.Accept());
      server_.Send(ModemRecord(run));
      EXPECT_TRUE(WaitFor([&] { return ArchivedCount(archive_) == static_cast<std::size_t>(run + 1); }));
    });
    EXPECT_EQ(live.exitStatus, 0) << live.err;
    std::filesystem::remove(folder_.File("rec.kss"));  // the next run records into a new log
  }

  const std::vector<std::string> sources = ArchiveSources(archive_);
  ASSERT_EQ(sources.size(), 2u);
  const std::regex named("live 127\\.0\\.0\\.1:" + std::to_string(server_.Port()) +
                         " \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z");
  EXPECT_TRUE(std::regex_match(sources[0], named)) << sources[0];
  EXPECT_TRUE(std::regex_match(sources[1], named)) << sources[1];
  EXPECT_NE(sources[0], sources[1]);
}

}  // namespace
}  // namespace kvt::clitest
