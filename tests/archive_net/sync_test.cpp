// sync against a SatNOGS DB API of the tests' own on loopback: pages, the
// token, 429, resuming, and interruptions that keep whole pages.

#include <gtest/gtest.h>

#include <atomic>

#include "archive_net/db_sync.h"
#include "share/sids_form.h"
#include "support/temp_folder.h"
#include "sync_fake_database.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using fixtures::TempFolder;
using sharetest::Reply;
using synctest::FakeDatabase;
using synctest::IsoMs;
using synctest::Item;

constexpr std::int64_t kPass = 1709967903250;  // 2024-03-09 07:05:03.250 UTC
constexpr long kNorad = 99999;

Payload Telemetry(int edac) { return logmaker::TelemetryPayload(edac, 0x81, 0x42, {180, 20, 160, 4, 150, 190, 180}); }

std::string FrameHex(int edac) { return HexText(logmaker::TelemetryAx25(Telemetry(edac))); }

struct Record {
  std::int64_t ms;
  int edac;
  std::vector<std::string> stations;
  friend bool operator==(const Record&, const Record&) = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << r.ms << " edac " << r.edac << " " << ::testing::PrintToString(r.stations);
}

class Sync : public ::testing::Test {
 protected:
  Sync() {
    OpenedArchive opened = ArchiveStore::Open(temp_.File("archive.sqlite"));
    EXPECT_EQ(opened.error, "");
    store_ = std::move(opened.store);
  }

  SyncResult Run(std::optional<std::string> token = std::nullopt, std::function<bool()> stop = {},
                 std::string base = {}) {
    SyncOptions options;
    options.norad = kNorad;
    options.token = std::move(token);
    options.base = base.empty() ? database_.BaseUrl() + "/" : base;
    options.stopRequested = std::move(stop);
    options.say = [this](const std::string& text) { said_.push_back(text); };
    options.timeouts = PostTimeouts{std::chrono::seconds(5), std::chrono::seconds(20)};
    return SyncFromDatabase(*store_, options);
  }

  std::vector<Record> Records() {
    std::vector<Record> records;
    EXPECT_EQ(store_->ForEachRecord(
                  {}, true,
                  [&](const ArchivedRecord& record) {
                    records.push_back({record.timeMs.value_or(-1), record.Telemetry().edac, record.stations});
                    return true;
                  }),
              "");
    return records;
  }

  std::optional<std::string> State() { return store_->State(SyncStateKey(database_.BaseUrl(), kNorad)); }

  std::vector<std::string> RequestedPaths() {
    std::vector<std::string> paths;
    for (const auto& request : database_.Server().Requests()) paths.push_back(request.path);
    return paths;
  }

  TempFolder temp_;
  std::unique_ptr<ArchiveStore> store_;
  FakeDatabase database_{2};
  std::vector<std::string> said_;
};

TEST_F(Sync, FetchesEveryPageWithTheTokenAndWaitsWhenToldTo) {
  database_.RequireToken("s3cret");
  database_.ThrottleOnce(1);
  database_.AddItem({kPass, FrameHex(1), "DL1ABC-JN49"});
  database_.AddItem({kPass + 1000, FrameHex(1), "OK2XYZ-JN79"});  // the same frame: one record, two stations
  database_.AddItem({kPass + 30'000, "A4A6B2A4A6A460AE6C9E9E40406103F0414243", "DL1ABC-JN49"});  // no telemetry
  database_.AddItem({kPass + 40'000, "not hex", "DL1ABC-JN49"});
  database_.AddItem({kPass + 60'000, FrameHex(2), "DL1ABC-JN49"});
  const SyncResult result = Run("s3cret");
  EXPECT_EQ(result.outcome, SyncResult::Outcome::Synced) << result.message;
  EXPECT_EQ(result.pages, 3u);
  EXPECT_EQ(result.frames, 4u);
  EXPECT_EQ(result.unreadable, 1u);
  EXPECT_EQ(result.counts.newRecords, 2u);
  EXPECT_EQ(result.counts.newReceptions, 1u);
  EXPECT_EQ(result.counts.notTelemetry, 1u);
  EXPECT_EQ(Records(),
            (std::vector<Record>{{kPass, 1, {"DL1ABC-JN49", "OK2XYZ-JN79"}}, {kPass + 60'000, 2, {"DL1ABC-JN49"}}}));

  const auto requests = database_.Server().Requests();
  ASSERT_EQ(requests.size(), 4u);  // the first asked twice
  EXPECT_EQ(requests[0].path, "/api/telemetry/?satellite=99999");
  EXPECT_EQ(requests[0].answeredStatus, 429);
  EXPECT_EQ(requests[1].path, "/api/telemetry/?satellite=99999");
  EXPECT_EQ(requests[2].path, "/api/telemetry/?cursor=2&satellite=99999");
  for (const auto& request : requests) EXPECT_EQ(request.headers.at("authorization"), "Token s3cret");
  EXPECT_EQ(said_.at(1),
            "the database asks to wait (429 Too Many Requests: Request was throttled. Expected available "
            "in 1 second.); waiting 1 s");
  EXPECT_EQ(State(), std::to_string(kPass + 60'000));
}

TEST_F(Sync, ASecondSyncFetchesFromAfterTheNewestFrame) {
  database_.AddItem({kPass, FrameHex(1), "DL1ABC"});
  database_.AddItem({kPass + 60'000, FrameHex(2), "DL1ABC"});
  ASSERT_EQ(Run().outcome, SyncResult::Outcome::Synced);
  database_.AddItem({kPass + 120'000, FrameHex(3), "OK2XYZ"});
  const SyncResult second = Run();
  EXPECT_EQ(second.outcome, SyncResult::Outcome::Synced) << second.message;
  EXPECT_EQ(second.frames, 1u);
  EXPECT_EQ(second.counts.newRecords, 1u);
  EXPECT_EQ(RequestedPaths().back(), "/api/telemetry/?satellite=99999&start=" +
                                         std::string("2024-03-09T07%3A06%3A03.251Z"));  // the newest + 1 ms
  EXPECT_EQ(Records().size(), 3u);
  EXPECT_EQ(State(), std::to_string(kPass + 120'000));
}

TEST_F(Sync, ARefusedTokenIsSaidPlainlyAndNothingIsAdded) {
  database_.RequireToken("s3cret");
  database_.AddItem({kPass, FrameHex(1), "DL1ABC"});
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt,
       "the database refused the request without a token (give one with --token T): "
       "401 Unauthorized: Authentication credentials were not provided."},
      {"wrong", "the database refused the token: 401 Unauthorized: Invalid token."},
  };
  for (const auto& [token, message] : cases) {
    const SyncResult result = Run(token);
    EXPECT_EQ(result.outcome, SyncResult::Outcome::TokenRefused);
    EXPECT_EQ(result.message, message);
  }
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(State(), std::nullopt);
}

TEST_F(Sync, AUserNameAndPasswordInTheAddressAreNeverShownNorKept) {
  database_.AddItem({kPass, FrameHex(1), "DL1ABC"});
  database_.SendNextTo("http://ham:secret@127.0.0.2:1");
  const std::string withPassword = "http://ham:secret@" + database_.BaseUrl().substr(std::string("http://").size());
  const SyncResult result = Run(std::nullopt, {}, withPassword);
  EXPECT_EQ(result.outcome, SyncResult::Outcome::Synced) << result.message;
  EXPECT_EQ(database_.Server().Requests().at(0).headers.at("authorization"), "Basic aGFtOnNlY3JldA==");  // ham:secret
  EXPECT_EQ(State(), std::to_string(kPass));  // kept under the address without them
  for (const std::string& text : said_) EXPECT_EQ(text.find("secret"), std::string::npos) << text;

  for (int i = 1; i < 4; ++i) database_.AddItem({kPass + i * 60'000, FrameHex(i + 1), "DL1ABC"});
  const SyncResult foreign = Run(std::nullopt, {}, withPassword);
  EXPECT_EQ(foreign.outcome, SyncResult::Outcome::BadAnswer);
  EXPECT_EQ(foreign.message.find("secret"), std::string::npos) << foreign.message;
}

TEST_F(Sync, AnInterruptedSyncKeepsWholePagesAndTheNextOneStartsWhereTheLastWholeOneEnded) {
  for (int i = 0; i < 5; ++i) database_.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
  database_.AnswerPage(2, Reply::Json(500, "Internal Server Error", R"({"detail":"A server error occurred."})"));
  const SyncResult failed = Run();
  EXPECT_EQ(failed.outcome, SyncResult::Outcome::Refused);
  EXPECT_EQ(failed.message, "the database answered 500 Internal Server Error: A server error occurred.");
  EXPECT_EQ(failed.pages, 1u);
  EXPECT_EQ(Records().size(), 2u);  // the first page, whole
  EXPECT_EQ(State(), std::nullopt);

  // A stop while a page is on its way: the pages before it are kept.
  std::atomic<bool> stop = false;
  database_.AnswerPage(3, Reply::Silence());
  // Counted before the sync starts: counted in the thread, its own requests could already be in.
  const std::size_t stopAfter = RequestedPaths().size() + 3;
  std::thread stopper([&] {
    database_.Server().WaitForRequests(stopAfter);
    stop = true;
  });
  const SyncResult stopped = Run(std::nullopt, [&] { return stop.load(); });
  stopper.join();
  EXPECT_EQ(stopped.outcome, SyncResult::Outcome::Stopped);
  EXPECT_EQ(stopped.pages, 2u);
  EXPECT_EQ(Records().size(), 4u);
  EXPECT_EQ(State(), std::nullopt);

  database_.AnswerPage(0, Reply{});
  const SyncResult whole = Run();
  EXPECT_EQ(whole.outcome, SyncResult::Outcome::Synced);
  EXPECT_EQ(RequestedPaths().back().find("start="), std::string::npos);  // from the beginning again
  EXPECT_EQ(whole.counts.known, 4u);
  EXPECT_EQ(whole.counts.newRecords, 1u);
  EXPECT_EQ(Records().size(), 5u);
  EXPECT_EQ(State(), std::to_string(kPass + 4 * 60'000));
}

TEST_F(Sync, ANextPageOnAnotherServerIsNotFollowed) {
  for (int i = 0; i < 3; ++i) database_.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
  database_.SendNextTo("http://127.0.0.2:1");
  const SyncResult result = Run();
  EXPECT_EQ(result.outcome, SyncResult::Outcome::BadAnswer);
  EXPECT_EQ(result.message,
            "the database sent the next page on another server "
            "(http://127.0.0.2:1/api/telemetry/?cursor=2&satellite=99999); not followed");
  EXPECT_EQ(Records().size(), 2u);
  EXPECT_EQ(database_.Server().Requests().size(), 1u);
  EXPECT_EQ(State(), std::nullopt);
}

TEST_F(Sync, AnswersThatAreNoPagesAreRefused) {
  const std::pair<Reply, std::string> cases[] = {
      {Reply::Json(200, "OK", "<html>maintenance</html>"), "the answer is no page of telemetry (no \"results\" list)"},
      {Reply::Json(200, "OK", R"({"results": {}})"), "the answer is no page of telemetry (no \"results\" list)"},
      {Reply::Json(200, "OK", R"({"results": [], "next": 7})"), "the page's \"next\" is no URL"},
  };
  for (const auto& [reply, message] : cases) {
    database_.AnswerPage(1, reply);
    const SyncResult result = Run();
    EXPECT_EQ(result.outcome, SyncResult::Outcome::BadAnswer);
    EXPECT_EQ(result.message, message + ": " + database_.BaseUrl() + "/api/telemetry/?satellite=99999");
  }
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace kvt
