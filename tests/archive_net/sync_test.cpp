// sync against a SatNOGS DB API of the tests' own on loopback: pages (cursor
// pages and bare lists with a Link header), the token, 429, redirects,
// late uploads, resuming an interrupted sync, and answers no database gives
// (deep, broken, looping) that must neither crash nor hang it.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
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
using synctest::Paging;

constexpr std::int64_t kPass = 1709967903250;  // 2024-03-09 07:05:03.250 UTC
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kYear2090 = 3786912000000;  // 2090-01-01 00:00:00 UTC
constexpr long kNorad = 99999;

Payload Telemetry(int edac) { return logmaker::TelemetryPayload(edac, 0x81, 0x42, {180, 20, 160, 4, 150, 190, 180}); }

std::string FrameHex(int edac) { return HexText(logmaker::TelemetryAx25(Telemetry(edac))); }

std::string Escaped(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string copy(escaped);
  curl_free(escaped);
  return copy;
}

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

  SyncOptions Options(std::string base = {}) {
    SyncOptions options;
    options.norad = kNorad;
    options.base = base.empty() ? database_.BaseUrl() + "/" : base;
    options.say = [this](const std::string& text) { said_.push_back(text); };
    options.timeouts = PostTimeouts{std::chrono::seconds(5), std::chrono::seconds(20)};
    return options;
  }

  SyncResult Run(const SyncOptions& options) { return SyncFromDatabase(*store_, options); }

  SyncResult Run(std::optional<std::string> token = std::nullopt, std::function<bool()> stop = {},
                 std::string base = {}) {
    SyncOptions options = Options(std::move(base));
    options.token = std::move(token);
    options.stopRequested = std::move(stop);
    return Run(options);
  }

  std::vector<Record> Records() {
    std::vector<Record> records;
    EXPECT_EQ(store_->ForEachRecord(
                  {}, true,
                  [&](const ArchivedRecord& record) {
                    std::vector<std::string> stations = record.stations;
                    std::sort(stations.begin(), stations.end());
                    records.push_back({record.timeMs.value_or(-1), record.Telemetry().edac, stations});
                    return true;
                  }),
              "");
    return records;
  }

  // The sources of the receptions, in the order of their texts.
  std::vector<std::string> Sources() {
    std::vector<std::string> sources;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(temp_.File("archive.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT text FROM source ORDER BY text", -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      sources.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return sources;
  }

  std::optional<std::string> State() { return store_->State(SyncStateKey(database_.BaseUrl(), kNorad)); }

  void SetState(const std::string& value) {
    std::string error;
    ArchiveStore::Batch batch = store_->Begin(error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(batch.SetState(SyncStateKey(database_.BaseUrl(), kNorad), value), "");
    ASSERT_EQ(batch.Commit(), "");
  }

  std::vector<std::string> RequestedPaths(const sharetest::TestHttpServer& server) {
    std::vector<std::string> paths;
    for (const auto& request : server.Requests()) paths.push_back(request.path);
    return paths;
  }
  std::vector<std::string> RequestedPaths() { return RequestedPaths(database_.Server()); }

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

// Two observers' identical frames of one millisecond are two receptions:
// each observer is a source of its own; an item without observer is no
// station, its source named by its observation.
TEST_F(Sync, EachObserverIsASourceOfItsOwn) {
  database_.AddItem({kPass, FrameHex(1), "DL1ABC-JN49"});
  database_.AddItem({kPass, FrameHex(1), "OK2XYZ-JN79"});
  database_.AddItem({kPass + 60'000, FrameHex(2), "", 9123457});
  database_.AddItem({kPass + 120'000, FrameHex(3), ""});
  const SyncResult result = Run();
  EXPECT_EQ(result.outcome, SyncResult::Outcome::Synced) << result.message;
  EXPECT_EQ(result.counts.newRecords, 3u);
  EXPECT_EQ(result.counts.newReceptions, 1u);
  EXPECT_EQ(Records(), (std::vector<Record>{{kPass, 1, {"DL1ABC-JN49", "OK2XYZ-JN79"}},
                                            {kPass + 60'000, 2, {}},
                                            {kPass + 120'000, 3, {}}}));
  const std::string base = "db " + database_.BaseUrl();
  EXPECT_EQ(Sources(), (std::vector<std::string>{base, base + " DL1ABC-JN49", base + " OK2XYZ-JN79",
                                                 base + " observation 9123457"}));
}

// Stations upload after the pass: a sync reads again the days before its
// starting point, and frames fetched again change nothing.
TEST_F(Sync, ASecondSyncReadsTheLastDaysAgainForLateUploads) {
  database_.AddItem({kPass, FrameHex(1), "DL1ABC"});
  database_.AddItem({kPass + 60'000, FrameHex(2), "DL1ABC"});
  ASSERT_EQ(Run().outcome, SyncResult::Outcome::Synced);
  database_.AddItem({kPass + 120'000, FrameHex(3), "OK2XYZ"});
  for (int i = 0; i < 3; ++i) database_.AddItem({kPass - (i + 1) * 3'600'000, FrameHex(10 + i), "LATE1"});
  std::size_t asked = RequestedPaths().size();
  const SyncResult second = Run();
  EXPECT_EQ(second.outcome, SyncResult::Outcome::Synced) << second.message;
  EXPECT_EQ(second.counts.newRecords, 4u);
  EXPECT_EQ(second.counts.known, 2u);
  EXPECT_EQ(RequestedPaths().at(asked),
            "/api/telemetry/?satellite=99999&start=" + Escaped(IsoMs(kPass + 60'000 - 3 * kDayMs)));
  EXPECT_EQ(Records().size(), 6u);
  EXPECT_EQ(State(), std::to_string(kPass + 120'000));

  // --overlap DAYS: as many days; 0 from the newest frame on.
  database_.AddItem({kPass - 2 * 3'600'000 + 1, FrameHex(20), "LATE2"});
  SyncOptions options = Options();
  options.overlap = std::chrono::days(0);
  asked = RequestedPaths().size();
  const SyncResult third = Run(options);
  EXPECT_EQ(third.outcome, SyncResult::Outcome::Synced) << third.message;
  EXPECT_EQ(RequestedPaths().at(asked), "/api/telemetry/?satellite=99999&start=" + Escaped(IsoMs(kPass + 120'000)));
  EXPECT_EQ(third.counts.newRecords, 0u);
  options.overlap = std::chrono::days(10);
  EXPECT_EQ(Run(options).counts.newRecords, 1u);
}

// A frame dated in the future (a station's clock) is kept, but is no
// starting point; nor is such a time an older version kept as one.
TEST_F(Sync, AFrameDatedInTheFutureIsNoStartingPoint) {
  database_.AddItem({kPass, FrameHex(1), "DL1ABC"});
  database_.AddItem({kYear2090, FrameHex(2), "BADCLOCK"});
  const SyncResult first = Run();
  EXPECT_EQ(first.outcome, SyncResult::Outcome::Synced) << first.message;
  EXPECT_EQ(first.counts.newRecords, 2u);
  EXPECT_EQ(State(), std::to_string(kPass));

  database_.AddItem({kPass + 60'000, FrameHex(3), "DL1ABC"});
  EXPECT_EQ(Run().counts.newRecords, 1u);

  SetState(std::to_string(kYear2090));
  database_.AddItem({kPass + 120'000, FrameHex(4), "DL1ABC"});
  const std::size_t asked = RequestedPaths().size();
  const SyncResult again = Run();
  EXPECT_EQ(again.outcome, SyncResult::Outcome::Synced) << again.message;
  EXPECT_EQ(RequestedPaths().at(asked), "/api/telemetry/?satellite=99999");
  EXPECT_EQ(again.counts.newRecords, 1u);
  EXPECT_EQ(State(), std::to_string(kPass + 120'000));
  EXPECT_EQ(Records().size(), 4u);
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

TEST_F(Sync, AUserNameAndPasswordInTheAddressGoWithEveryPageAndAreNeverShownNorKept) {
  for (int i = 0; i < 5; ++i) database_.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
  const std::string withPassword = "http://ham:secret@" + database_.BaseUrl().substr(std::string("http://").size());
  const SyncResult result = Run(std::nullopt, {}, withPassword);
  EXPECT_EQ(result.outcome, SyncResult::Outcome::Synced) << result.message;
  EXPECT_EQ(result.pages, 3u);
  for (const auto& request : database_.Server().Requests()) {
    EXPECT_EQ(request.headers.at("authorization"), "Basic aGFtOnNlY3JldA==") << request.path;  // ham:secret
  }
  EXPECT_EQ(State(), std::to_string(kPass + 4 * 60'000));  // kept under the address without them
  for (const std::string& text : said_) EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  for (const std::string& source : Sources()) EXPECT_EQ(source.find("secret"), std::string::npos) << source;

  // Links with user information of their own: only ours go with them.
  database_.SendNextTo("http://other:guess@" + database_.BaseUrl().substr(std::string("http://").size()));
  const std::size_t before = database_.Server().Requests().size();
  SyncOptions options = Options(withPassword);
  options.sinceMs = kPass;
  EXPECT_EQ(Run(options).outcome, SyncResult::Outcome::Synced);
  const auto requests = database_.Server().Requests();
  ASSERT_EQ(requests.size(), before + 3);
  for (std::size_t i = before; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].headers.at("authorization"), "Basic aGFtOnNlY3JldA==") << requests[i].path;
  }
  const std::size_t without = database_.Server().Requests().size();
  options = Options();
  options.sinceMs = kPass;
  EXPECT_EQ(Run(options).outcome, SyncResult::Outcome::Synced);
  for (std::size_t i = without; i < database_.Server().Requests().size(); ++i) {
    EXPECT_EQ(database_.Server().Requests()[i].headers.count("authorization"), 0u);
  }

  database_.SendNextTo("http://ham:secret@127.0.0.2:1");
  const SyncResult foreign = Run(std::nullopt, {}, withPassword);
  EXPECT_EQ(foreign.outcome, SyncResult::Outcome::BadAnswer);
  EXPECT_EQ(foreign.message.find("secret"), std::string::npos) << foreign.message;
}

// Pages come newest first; each page's transaction keeps how far the sync
// got, so the next one goes on below the oldest frame fetched rather than
// from the first page again.
TEST_F(Sync, AnInterruptedSyncKeepsWholePagesAndTheNextOneGoesOnWhereItStopped) {
  for (int i = 0; i < 7; ++i) database_.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
  database_.AnswerPage(2, Reply::Json(500, "Internal Server Error", R"({"detail":"A server error occurred."})"));
  const SyncResult failed = Run();
  EXPECT_EQ(failed.outcome, SyncResult::Outcome::Refused);
  EXPECT_EQ(failed.message, "the database answered 500 Internal Server Error: A server error occurred.");
  EXPECT_EQ(failed.pages, 1u);
  EXPECT_EQ(Records().size(), 2u);  // the first page, whole
  EXPECT_EQ(State(), std::nullopt);

  // A stop while a page is on its way: the pages before it are kept.
  std::atomic<bool> stop = false;
  database_.AnswerPage(2, Reply::Silence());
  // Counted before the sync starts: counted in the thread, its own requests could already be in.
  const std::size_t stopAfter = RequestedPaths().size() + 2;
  std::thread stopper([&] {
    database_.Server().WaitForRequests(stopAfter);
    stop = true;
  });
  const SyncResult stopped = Run(std::nullopt, [&] { return stop.load(); });
  stopper.join();
  EXPECT_EQ(stopped.outcome, SyncResult::Outcome::Stopped);
  EXPECT_EQ(stopped.pages, 1u);
  EXPECT_EQ(RequestedPaths().at(stopAfter - 2),
            "/api/telemetry/?satellite=99999&end=" + Escaped(IsoMs(kPass + 5 * 60'000)));
  EXPECT_EQ(Records().size(), 3u);
  EXPECT_EQ(State(), std::nullopt);

  database_.AnswerPage(0, Reply{});
  const SyncResult whole = Run();
  EXPECT_EQ(whole.outcome, SyncResult::Outcome::Synced) << whole.message;
  // The oldest frame fetched is fetched again: it changes nothing.
  EXPECT_EQ(RequestedPaths().at(stopAfter), "/api/telemetry/?satellite=99999&end=" + Escaped(IsoMs(kPass + 4 * 60'000)));
  EXPECT_EQ(whole.counts.known, 1u);
  EXPECT_EQ(whole.counts.newRecords, 4u);
  EXPECT_EQ(Records().size(), 7u);
  EXPECT_EQ(State(), std::to_string(kPass + 6 * 60'000));

  // Done: the next sync starts from the newest frame, less the days read again.
  const std::size_t asked = RequestedPaths().size();
  Run();
  EXPECT_EQ(RequestedPaths().at(asked),
            "/api/telemetry/?satellite=99999&start=" + Escaped(IsoMs(kPass + 6 * 60'000 - 3 * kDayMs)));
}

TEST_F(Sync, FollowsTheLinkHeaderOfPagesThatAreBareLists) {
  FakeDatabase listing(25, Paging::LinkHeader);
  for (int i = 0; i < 120; ++i) listing.AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
  const SyncResult result = Run(Options(listing.BaseUrl()));
  EXPECT_EQ(result.outcome, SyncResult::Outcome::Synced) << result.message;
  EXPECT_EQ(result.pages, 5u);
  EXPECT_EQ(result.frames, 120u);
  EXPECT_EQ(Records().size(), 120u);
  EXPECT_EQ(RequestedPaths(listing.Server()).at(1), "/api/telemetry/?page=2&satellite=99999");
  EXPECT_EQ(store_->State(SyncStateKey(listing.BaseUrl(), kNorad)), std::to_string(kPass + 119 * 60'000));
}

TEST_F(Sync, ANextPageOnAnotherServerIsNotFollowed) {
  FakeDatabase listing(2, Paging::LinkHeader);
  for (FakeDatabase* database : {&database_, &listing}) {
    for (int i = 0; i < 3; ++i) database->AddItem({kPass + i * 60'000, FrameHex(i), "DL1ABC"});
    database->SendNextTo("http://127.0.0.2:1");
  }
  const std::pair<FakeDatabase*, std::string> cases[] = {
      {&database_, "http://127.0.0.2:1/api/telemetry/?cursor=2&satellite=99999"},
      {&listing, "http://127.0.0.2:1/api/telemetry/?page=2&satellite=99999"},
  };
  for (const auto& [database, next] : cases) {
    const SyncResult result = Run(Options(database->BaseUrl()));
    EXPECT_EQ(result.outcome, SyncResult::Outcome::BadAnswer);
    EXPECT_EQ(result.message, "the database sent the next page on another server (" + next + "); not followed");
    EXPECT_EQ(database->Server().Requests().size(), 1u);
    EXPECT_EQ(store_->State(SyncStateKey(database->BaseUrl(), kNorad)), std::nullopt);
  }
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(Sync, ANextPageFetchedBeforeEndsTheSync) {
  sharetest::TestHttpServer looping;
  const std::string again = looping.BaseUrl() + "/api/telemetry/?cursor=cD0yMDI0&satellite=99999";
  looping.AnswerWith(Reply::Json(200, "OK", R"({"next": ")" + again + R"(", "previous": null, "results": [{"frame": ")" +
                                                 FrameHex(1) + R"(", "observer": "DL1ABC", "timestamp": ")" +
                                                 IsoMs(kPass) + R"("}]})"));
  const SyncResult result = Run(Options(looping.BaseUrl()));
  EXPECT_EQ(result.outcome, SyncResult::Outcome::BadAnswer);
  EXPECT_EQ(result.message, "the database sent a page already fetched in this sync as the next one (" + again +
                                "); stopped there");
  EXPECT_EQ(looping.Requests().size(), 2u);
  EXPECT_EQ(result.pages, 2u);
  EXPECT_EQ(store_->State(SyncStateKey(looping.BaseUrl(), kNorad)), std::nullopt);
}

TEST_F(Sync, ARedirectIsNamedWithItsNewAddress) {
  database_.AddItem({kPass, FrameHex(1), "DL1ABC"});
  const std::pair<Reply, std::string> cases[] = {
      {Reply::Moved(301, "Moved Permanently", "https://db.example.org/api/telemetry/?satellite=99999"),
       "the database has moved to https://db.example.org/api/telemetry/?satellite=99999 (301 Moved Permanently)"},
      {Reply::Moved(302, "Found", "/v2/api/telemetry/?satellite=99999"),
       "the database has moved to " + database_.BaseUrl() + "/v2/api/telemetry/?satellite=99999 (302 Found)"},
      {Reply::Moved(308, "Permanent Redirect", "https://ham:secret@db.example.org/"),
       "the database has moved to https://db.example.org/ (308 Permanent Redirect)"},
      {Reply::Status(301, "Moved Permanently"), "the database has moved (301 Moved Permanently, no new address given)"},
  };
  for (const auto& [reply, message] : cases) {
    database_.AnswerPage(1, reply);
    const SyncResult result = Run();
    EXPECT_EQ(result.outcome, SyncResult::Outcome::Refused);
    EXPECT_EQ(result.message, message);
  }
  EXPECT_TRUE(Records().empty());
}

TEST_F(Sync, AnswersThatAreNoPagesAreRefusedAndSaidForWhatTheyAre) {
  const std::string item = R"({"frame": ")" + FrameHex(1) + R"(", "observer": "DL1ABC", "timestamp": ")" +
                           IsoMs(kPass) + R"("})";
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string cut = R"({"next": null, "results": [)" + item;
  const std::pair<Reply, std::string> cases[] = {
      {Reply::Json(200, "OK", "<html>maintenance</html>"), "the answer is no JSON (<html>maintenance</html>)"},
      {Reply::Json(200, "OK", ""), "the answer is empty"},
      {Reply::Json(200, "OK", R"({"results": {}})"), "the answer is no page of telemetry (no \"results\" list)"},
      {Reply::Json(200, "OK", R"("results")"), "the answer is no page of telemetry (no \"results\" list)"},
      {Reply::Json(200, "OK", R"({"results": [], "next": 7})"), "the page's \"next\" is no URL"},
      {Reply::Json(200, "OK", cut), "the answer is cut off after " + std::to_string(cut.size()) + " bytes"},
      {Reply::Json(200, "OK", cut + ",,]}"), "the answer is broken JSON at byte " + std::to_string(cut.size() + 2)},
      {Reply::Json(200, "OK", deep), "the answer nests lists and objects more than 32 deep"},
      {Reply::Json(200, "OK", R"({"results": [)" + deep + "]}"), "the answer nests lists and objects more than 32 deep"},
  };
  for (const auto& [reply, message] : cases) {
    database_.AnswerPage(1, reply);
    const SyncResult result = Run();
    EXPECT_EQ(result.outcome, SyncResult::Outcome::BadAnswer);
    EXPECT_EQ(result.message, message + ": " + database_.BaseUrl() + "/api/telemetry/?satellite=99999");
  }
  EXPECT_TRUE(Records().empty());
}

// The server's words are shown from a body of any shape, in one short line.
TEST_F(Sync, ErrorAnswersOfAnyShapeAreToldInOneShortLine) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  Reply throttled = Reply::Json(429, "Too Many Requests", deep);
  throttled.headers.push_back("Retry-After: 0");
  const std::pair<Reply, std::string> cases[] = {
      {Reply::Json(500, "Internal Server Error", deep),
       "the database answered 500 Internal Server Error (its answer nests lists and objects more than 32 deep)"},
      {throttled,
       "the database still answers 429 Too Many Requests (its answer nests lists and objects more than 32 deep) after "
       "10 waits; try again later"},
      {Reply::Json(503, "Service Unavailable", "{\n  \"errors\": [\"down\",\n  \"for maintenance\"]\n}"),
       "the database answered 503 Service Unavailable: { \"errors\": [\"down\", \"for maintenance\"] }"},
      {Reply::Json(500, "Internal Server Error", R"({"detail": "line one\nline two"})"),
       "the database answered 500 Internal Server Error: line one"},
      {Reply::Status(502, "Bad Gateway", std::string(1000, 'x')),
       "the database answered 502 Bad Gateway: " + std::string(200, 'x') + "..."},
  };
  for (const auto& [reply, message] : cases) {
    sharetest::TestHttpServer server;
    server.AnswerWith(reply);
    SyncOptions options = Options(server.BaseUrl());
    options.waitWithoutRetryAfter = std::chrono::seconds(0);
    const SyncResult result = Run(options);
    EXPECT_EQ(result.outcome, SyncResult::Outcome::Refused);
    EXPECT_EQ(result.message, message);
  }
}

}  // namespace
}  // namespace kvt
