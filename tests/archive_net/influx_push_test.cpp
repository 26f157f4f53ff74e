// push: the archive's records into a real influxd (1.x) and into a loopback
// server of ours (2.x, refusals), read back and checked.

#include "archive_net/influx_push.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "archive/archive_store.h"
#include "archive/influx_line.h"
#include "decoder/channels.h"
#include "influxd_server.h"
#include "support/test_http_server.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using fixtures::TempFolder;
using influxtest::SharedInfluxd;
using sharetest::Reply;
using sharetest::TestHttpServer;

// Pushes an archive store's records through InfluxWriter and PushRecords, then checks what
// arrives. A shared InfluxDB 1.x server holds points that are read back. A loopback HTTP server
// stands in for 2.x paths, refusals and failures. The fixture opens a fresh archive per test; Add
// commits receptions in one batch, and Push turns a URL into a target and a writer, then pushes.
// The archive keeps a push state per target key, holding the time of the last record sent and its
// number within that millisecond. Later pushes skip what that state covers, and line timestamps
// are that millisecond times 10^6 plus the number.
constexpr std::int64_t kPass = 1709967903000;  // 2024-03-09 07:05:03 UTC

// One reception. Equal payloads at equal times from different stations make one record heard by
// both.
struct Heard {
  std::int64_t ms;
  std::string station;
  Payload payload;
};

// Only the first channel byte (battery) and the EDAC vary; the status bytes default to 0x81 and
// 0x42.
Payload Telemetry(int edac, std::uint8_t battery, std::uint8_t statusLow = 0x81, std::uint8_t statusHigh = 0x42) {
  return logmaker::TelemetryPayload(edac, statusLow, statusHigh, {battery, 20, 160, 4, 150, 190, 180});
}

class InfluxPush : public ::testing::Test {
 protected:
  // Opens a new archive file in this test's temporary folder.
  InfluxPush() {
    OpenedArchive opened = ArchiveStore::Open(temp_.File("archive.sqlite"));
    EXPECT_EQ(opened.error, "");
    store_ = std::move(opened.store);
  }

  // Adds every reception in one batch and one commit; a failing Add or Commit ends this helper
  // through ASSERT.
  void Add(const std::vector<Heard>& heard) {
    std::string error;
    ArchiveStore::Batch batch = store_->Begin(error);
    ASSERT_EQ(error, "");
    for (const Heard& h : heard) {
      // Each station's receptions a source of their own, numbered by time.
      ASSERT_EQ(batch.Add(Reception{h.ms, logmaker::TelemetryAx25(h.payload), h.station, "test " + h.station, h.ms}), "");
    }
    ASSERT_EQ(batch.Commit(), "");
  }

  // Parses the URL and optional token into a target and builds a writer with the two PostTimeouts
  // durations, 5 s and 20 s. It then pushes with the given options; the store keeps the push state
  // between calls.
  PushResult Push(const std::string& url, std::optional<std::string> token = std::nullopt, PushOptions options = {}) {
    const InfluxTargetParse target = ParseInfluxTarget(url, token);
    EXPECT_EQ(target.error, "");
    InfluxWriter writer(*target.target, PostTimeouts{std::chrono::seconds(5), std::chrono::seconds(20)});
    return PushRecords(*store_, writer, options);
  }

  // Reads the state stored under the key of the target the URL parses to; it is nullopt when
  // nothing has been pushed there.
  std::optional<std::string> PushState(const std::string& url) {
    return store_->State(PushStateKey(*ParseInfluxTarget(url, std::nullopt).target));
  }

  // Declared before store_, so it is destroyed after it: the store goes before the folder that
  // holds its file.
  TempFolder temp_;
  std::unique_ptr<ArchiveStore> store_;
};

// The points of a series by time: every column by name.
using Points = std::map<std::int64_t, std::map<std::string, nlohmann::json>>;

// Series without tags go under the empty station name. row[0] is read as the time in milliseconds;
// a later row with the same time replaces an earlier one.
std::map<std::string, Points> PointsByStation(const nlohmann::json& series) {
  std::map<std::string, Points> stations;
  for (const nlohmann::json& one : series) {
    const std::string station = one.contains("tags") ? one["tags"]["station"].get<std::string>() : "";
    const nlohmann::json& columns = one["columns"];
    for (const nlohmann::json& row : one["values"]) {
      std::map<std::string, nlohmann::json> point;
      for (std::size_t i = 0; i < columns.size(); ++i) point[columns[i].get<std::string>()] = row[i];
      stations[station][row[0].get<std::int64_t>()] = point;
    }
  }
  return stations;
}

TEST_F(InfluxPush, TheServerHoldsEveryRecordWithItsValuesStationsAndTime) {
  const Payload first = Telemetry(718, 180, 0x81, 0x00);
  const Payload second = Telemetry(65535, 0, 0xFF, 0x49);
  // The same frame from two stations 1 s apart is one record heard by both.
  Add({{kPass, "DL1ABC", first}, {kPass + 1000, "OK2XYZ", first}, {kPass + 37'123, "DL1ABC", second}});
  const std::string db = "records";
  SharedInfluxd().CreateDatabase(db);

  // Two records but three lines: one line for each station that heard a record.
  const PushResult result = Push(SharedInfluxd().WriteUrl(db));
  EXPECT_EQ(result.outcome, PushResult::Outcome::Pushed) << result.message;
  EXPECT_EQ(result.records, 2u);
  EXPECT_EQ(result.lines, 3u);
  EXPECT_EQ(result.message, "pushed 2 records (3 lines) to " + SharedInfluxd().WriteUrl(db));

  const auto stations = PointsByStation(SharedInfluxd().Points(db, "station"));
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations.at("OK2XYZ").size(), 1u);
  const Points& points = stations.at("DL1ABC");
  ASSERT_EQ(points.size(), 2u);
  // Both stations' lines carry the time of the earliest hearing, kPass, not kPass + 1000.
  EXPECT_EQ(stations.at("OK2XYZ").at(kPass), points.at(kPass));  // one record, both stations
  for (const auto& [ms, payload] : {std::pair{kPass, first}, std::pair{kPass + 37'123, second}}) {
    const auto& point = points.at(ms);
    for (int c = 0; c < kChannelCount; ++c) {
      // The very doubles the decoder computes.
      EXPECT_EQ(point.at(std::string(kInfluxChannelFields[c])).get<double>(),
                ChannelValue(c, payload[PayloadIndexOf(c)]))
          << kInfluxChannelFields[c];
    }
    EXPECT_EQ(point.at("edac").get<std::int64_t>(), payload[kEdacHighIndex] * 256 + payload[kEdacLowIndex]);
    EXPECT_EQ(point.at("status_low").get<std::int64_t>(), payload[kStatusLowIndex]);
    EXPECT_EQ(point.at("status_high").get<std::int64_t>(), payload[kStatusHighIndex]);
  }

  // EDAC and status are integers to the server, the channels floats.
  std::map<std::string, std::string> types;
  const nlohmann::json keys = SharedInfluxd().Query("SHOW FIELD KEYS FROM zevorin_kvt", db);
  for (const nlohmann::json& row : keys["results"][0]["series"][0]["values"]) types[row[0]] = row[1];
  EXPECT_EQ(types.at("edac"), "integer");
  EXPECT_EQ(types.at("status_low"), "integer");
  EXPECT_EQ(types.at("status_high"), "integer");
  EXPECT_EQ(types.at("battery_bus_v"), "float");
  // The three integer fields and the channel fields make ten field keys in all.
  EXPECT_EQ(types.size(), 10u);
}

TEST_F(InfluxPush, StationNamesArriveAsTheyAreWhereTheProtocolAllows) {
  // A backslash where InfluxDB 1.x and 2.x would read it differently becomes a
  // slash; control characters become spaces; Latin-1 becomes UTF-8.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"DL1ABC Home", "DL1ABC Home"},       {"a,b=c", "a,b=c"},
      {"back\\slash", "back\\slash"},       {"ends\\", "ends/"},
      {"two\\\\back", "two/\\back"},        {"\\ ,=", "/ ,="},
      {"Sm\xC3\xB8rebo", "Sm\xC3\xB8rebo"}, {"Sm\xF8rebo", "Sm\xC3\xB8rebo"},
      {"line\nend\t", "line end"},  // kept as one line, without spaces at its ends
  };
  std::vector<Heard> heard;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each name sits 10 s and one EDAC apart from the others, so each is its own record and its
    // own point.
    heard.push_back({kPass + static_cast<std::int64_t>(i) * 10'000, names[i].first, Telemetry(static_cast<int>(i), 1)});
  }
  Add(heard);
  const std::string db = "names";
  SharedInfluxd().CreateDatabase(db);
  const PushResult result = Push(SharedInfluxd().WriteUrl(db));
  ASSERT_EQ(result.outcome, PushResult::Outcome::Pushed) << result.message;

  std::map<std::int64_t, std::string> stationAt;
  // Maps each point's time back to the station tag it arrived under.
  for (const auto& [station, points] : PointsByStation(SharedInfluxd().Points(db, "station"))) {
    for (const auto& [ms, point] : points) stationAt[ms] = station;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(stationAt[kPass + static_cast<std::int64_t>(i) * 10'000], names[i].second) << names[i].first;
  }
}

TEST_F(InfluxPush, ASecondPushSendsOnlyNewerRecords) {
  Add({{kPass, "DL1ABC", Telemetry(1, 10)}, {kPass + 60'000, "DL1ABC", Telemetry(2, 20)}});
  const std::string db = "again";
  SharedInfluxd().CreateDatabase(db);
  const std::string url = SharedInfluxd().WriteUrl(db);
  EXPECT_EQ(Push(url).records, 2u);
  EXPECT_EQ(PushState(url), std::to_string(kPass + 60'000) + " 0");  // the time and number of the last record

  Add({{kPass + 120'000, "DL1ABC", Telemetry(3, 30)}, {kPass + 180'000, "DL1ABC", Telemetry(4, 40)}});
  const PushResult second = Push(url);
  EXPECT_EQ(second.outcome, PushResult::Outcome::Pushed);
  EXPECT_EQ(second.records, 2u);
  const PushResult third = Push(url);
  // Nothing lies past the stored state, so the result is zero records and a message saying so.
  EXPECT_EQ(third.records, 0u);
  EXPECT_EQ(third.message, "nothing new to push to " + url);

  const auto stations = PointsByStation(SharedInfluxd().Points(db));
  ASSERT_EQ(stations.size(), 1u);
  std::vector<std::int64_t> times;
  for (const auto& [ms, point] : stations.begin()->second) times.push_back(ms);
  EXPECT_EQ(times, (std::vector<std::int64_t>{kPass, kPass + 60'000, kPass + 120'000, kPass + 180'000}));

  // --all sends everything again; the server keeps each point once.
  PushOptions all;
  all.all = true;
  // --all ignores the stored state. Rewriting the same series and times still leaves four points.
  EXPECT_EQ(Push(url, std::nullopt, all).records, 4u);
  EXPECT_EQ(PointsByStation(SharedInfluxd().Points(db)).begin()->second.size(), 4u);
}

TEST_F(InfluxPush, WhatAnEarlierVersionPushedIsNotSentAgain) {
  // It kept the millisecond of the last record pushed, all of whose records it had sent.
  Add({{kPass, "A", Telemetry(1, 10)}, {kPass, "A", Telemetry(2, 20)}, {kPass + 1000, "A", Telemetry(3, 30)}});
  TestHttpServer server;
  server.AnswerWith(Reply::Status(204, "No Content"));
  const std::string url = server.BaseUrl() + "/write?db=kvt";
  {
    std::string error;
    ArchiveStore::Batch batch = store_->Begin(error);
    // Stores a state that holds only a millisecond, with no record number. Both records at kPass
    // then count as pushed, and only the one at kPass + 1000 is sent.
    ASSERT_EQ(batch.SetState(PushStateKey(*ParseInfluxTarget(url, std::nullopt).target), std::to_string(kPass)), "");
    ASSERT_EQ(batch.Commit(), "");
  }
  EXPECT_EQ(Push(url).message, "pushed 1 record (1 line) to " + url);
  // After the push the state takes its two-part form, time and number.
  EXPECT_EQ(PushState(url), std::to_string(kPass + 1000) + " 0");
}

TEST_F(InfluxPush, ARefusalMarksNothingAndSaysWhatTheServerSaid) {
  Add({{kPass, "DL1ABC", Telemetry(1, 10)}});
  const std::string url = SharedInfluxd().WriteUrl("nosuchdatabase");
  const PushResult result = Push(url);
  EXPECT_EQ(result.outcome, PushResult::Outcome::Refused);
  EXPECT_EQ(result.message, url + " refused the records: 404 Not Found: database not found: \"nosuchdatabase\"");
  EXPECT_EQ(PushState(url), std::nullopt);
}

TEST_F(InfluxPush, BatchesEndAfterTheirLinesEvenInsideAMillisecondAndAFailedOneKeepsTheOnesBefore) {
  // Two records at kPass + 10 000 with different payloads get numbers 0 and 1 within that
  // millisecond.
  Add({{kPass, "A", Telemetry(1, 10)},
       {kPass + 10'000, "A", Telemetry(2, 20)},
       {kPass + 10'000, "B", Telemetry(3, 30)},
       {kPass + 20'000, "A", Telemetry(4, 40)},
       {kPass + 30'000, "A", Telemetry(5, 50)}});
  TestHttpServer server;
  int answered = 0;
  // Answers the second request with 500 and every other one with 204. answered keeps counting into
  // the next push.
  server.AnswerBy([&](const sharetest::RecordedRequest&) {
    return ++answered == 2 ? Reply::Json(500, "Internal Server Error", R"({"error":"timeout"})")
                           : Reply::Status(204, "No Content");
  });
  const std::string url = server.BaseUrl() + "/write?db=kvt";
  PushOptions options;
  // Two lines per batch, so the first batch ends inside the millisecond at kPass + 10 000.
  options.batchLines = 2;
  const PushResult result = Push(url, std::nullopt, options);
  EXPECT_EQ(result.outcome, PushResult::Outcome::Refused);
  EXPECT_EQ(result.message, url +
                                " refused the records: 500 Internal Server Error: timeout; "
                                "2 records (2 lines) were pushed before");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Takes the last space-separated field of each body line, the nanosecond timestamp.
  auto timesOf = [](const std::string& body) {
    std::vector<std::string> times;
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = body.substr(start, end - start);
      times.push_back(line.substr(line.rfind(' ') + 1));
    }
    return times;
  };
  // Nanoseconds of record number n within a millisecond: ms × 10^6 + n.
  auto ns = [](std::int64_t ms, int number) { return std::to_string(ms * 1'000'000 + number); };
  EXPECT_EQ(timesOf(requests[0].body), (std::vector<std::string>{ns(kPass, 0), ns(kPass + 10'000, 0)}));
  EXPECT_EQ(timesOf(requests[1].body), (std::vector<std::string>{ns(kPass + 10'000, 1), ns(kPass + 20'000, 0)}));
  // Only the first batch was answered 204, so the state stops at its last record: kPass + 10 000,
  // number 0.
  EXPECT_EQ(PushState(url), std::to_string(kPass + 10'000) + " 0");

  // The next push goes on with the second record of that millisecond.
  const PushResult rest = Push(url, std::nullopt, options);
  EXPECT_EQ(rest.outcome, PushResult::Outcome::Pushed) << rest.message;
  EXPECT_EQ(rest.records, 3u);
  // The first request of the new push repeats the batch that the 500 refused.
  EXPECT_EQ(timesOf(server.Requests().at(2).body), timesOf(requests[1].body));
}

TEST_F(InfluxPush, EachRecordOfAMillisecondIsAPointOfItsOwnAndPushingAgainChangesNothing) {
  std::vector<Heard> heard;
  // Forty records in one millisecond, distinct by EDAC, numbered 0 to 39.
  for (int i = 0; i < 40; ++i) heard.push_back({kPass, "DL1ABC", Telemetry(i, static_cast<std::uint8_t>(10 + i))});
  heard.push_back({kPass, "OK2XYZ", Telemetry(0, 10)});  // the first record, heard by a second station
  Add(heard);
  const std::string db = "one_millisecond";
  SharedInfluxd().CreateDatabase(db);
  const std::string url = SharedInfluxd().WriteUrl(db);
  PushOptions small;
  // Seven lines per batch spread the 41 lines over six requests within one millisecond.
  small.batchLines = 7;
  const PushResult first = Push(url, std::nullopt, small);
  EXPECT_EQ(first.outcome, PushResult::Outcome::Pushed) << first.message;
  EXPECT_EQ(first.message, "pushed 40 records (41 lines) to " + url);
  EXPECT_EQ(SharedInfluxd().PointCount(db), 41);

  // A record of that millisecond added later goes with the next push, alone.
  Add({{kPass, "DL1ABC", Telemetry(100, 99)}});
  const PushResult second = Push(url, std::nullopt, small);
  EXPECT_EQ(second.message, "pushed 1 record (1 line) to " + url);
  EXPECT_EQ(SharedInfluxd().PointCount(db), 42);

  PushOptions all = small;
  all.all = true;
  // --all resends all 42 lines with the same timestamps, so the point count does not change.
  EXPECT_EQ(Push(url, std::nullopt, all).lines, 42u);
  EXPECT_EQ(SharedInfluxd().PointCount(db), 42);
}

TEST_F(InfluxPush, ALineTheServerRefusesForGoodIsDroppedNamedAndCountedAndTheRestArrives) {
  // battery_bus_v written as text first: InfluxDB refuses our numbers for it
  // in the shard of that week, and takes the other weeks' lines of the batch.
  constexpr std::int64_t kWeek = 7 * 24 * 3600 * 1000LL;
  const std::string db = "conflict";
  SharedInfluxd().CreateDatabase(db);
  // The text value sits at kPass, in the week shard that kPass + 1000 and kPass + 2000 fall into.
  SharedInfluxd().Write(db, "zevorin_kvt,station=X battery_bus_v=\"text\" " + std::to_string(kPass * 1'000'000) + "\n");
  // The three records two weeks before and after kPass arrive; the two in kPass's week are
  // refused.
  Add({{kPass - 2 * kWeek, "DL1ABC", Telemetry(1, 10)},
       {kPass - 2 * kWeek + 1, "DL1ABC", Telemetry(2, 10)},
       {kPass + 1000, "DL1ABC", Telemetry(3, 10)},
       {kPass + 2000, "DL1ABC", Telemetry(4, 10)},
       {kPass + 2 * kWeek, "DL1ABC", Telemetry(5, 10)}});
  const std::string url = SharedInfluxd().WriteUrl(db);
  const PushResult result = Push(url);
  EXPECT_EQ(result.outcome, PushResult::Outcome::Pushed) << result.message;
  EXPECT_EQ(result.message, "pushed 3 records (3 lines) to " + url + "; 2 lines refused for good");
  EXPECT_EQ(result.refusedLines, 2u);
  ASSERT_EQ(result.refusals.size(), 2u);
  // Each refusal names the record's time and station, then what the server said.
  EXPECT_TRUE(result.refusals[0].starts_with(
      "2024-03-09T07:05:04.000Z DL1ABC: 400 Bad Request: partial write: field type conflict: "
      "input field \"battery_bus_v\" on measurement \"zevorin_kvt\" is type float, already exists as type string"))
      << result.refusals[0];
  EXPECT_EQ(SharedInfluxd().PointCount(db), 3);
  // Dropped for good: the next push does not send them again.
  EXPECT_EQ(Push(url).message, "nothing new to push to " + url);
}

TEST_F(InfluxPush, AServerThatRefusesAWholeBatchForOneLineStillGetsEveryOtherLine) {
  // As InfluxDB 2.x does with a line it cannot read: the batch is halved until the line is alone.
  std::vector<Heard> heard;
  // Twenty Good records a second apart.
  for (int i = 0; i < 20; ++i) heard.push_back({kPass + i * 1000, "Good", Telemetry(i, 10)});
  // Same payload and time as Good's record at kPass + 7000, so this is that record heard a second
  // time.
  heard.push_back({kPass + 7000, "Bad", Telemetry(7, 10)});
  // A record heard only by Bad.
  heard.push_back({kPass + 30'000, "Bad", Telemetry(30, 10)});
  Add(heard);
  TestHttpServer server;
  // Refuses any body that holds a Bad line, much as 2.x refuses a whole batch for one unreadable
  // line.
  server.AnswerBy([](const sharetest::RecordedRequest& request) {
    return request.body.find("station=Bad") != std::string::npos
               ? Reply::Json(400, "Bad Request", R"({"code":"invalid","message":"unable to parse"})")
               : Reply::Status(204, "No Content");
  });
  const std::string url = server.BaseUrl() + "/api/v2/write?org=o&bucket=b";
  const PushResult result = Push(url, "token");
  EXPECT_EQ(result.outcome, PushResult::Outcome::Pushed) << result.message;
  // The record at kPass + 7000 arrived through its Good line and counts. The one heard only by Bad
  // does not, which gives 20 records, 20 lines and 2 refusals.
  EXPECT_EQ(result.records, 20u);
  EXPECT_EQ(result.lines, 20u);
  EXPECT_EQ(result.refusedLines, 2u);
  EXPECT_EQ(result.refusals, (std::vector<std::string>{
                                 "2024-03-09T07:05:10.000Z Bad: 400 Bad Request: unable to parse",
                                 "2024-03-09T07:05:33.000Z Bad: 400 Bad Request: unable to parse",
                             }));
  std::string delivered;
  for (const std::string& body : server.DeliveredBodies()) delivered += body;
  std::size_t goodLines = 0;
  // ++at moves past each match, so the search goes on from the next character.
  for (std::size_t at = 0; (at = delivered.find("station=Good ", at)) != std::string::npos; ++at) ++goodLines;
  EXPECT_EQ(goodLines, 20u);  // each once
  EXPECT_EQ(delivered.find("station=Bad"), std::string::npos);
}

TEST_F(InfluxPush, Version2GetsTheTokenAndCredentialsAreNeverShown) {
  Add({{kPass, "DL1ABC", Telemetry(1, 10)}});
  TestHttpServer server;
  server.AnswerWith(Reply::Json(401, "Unauthorized", R"({"code":"unauthorized","message":"unauthorized access"})"));
  const std::string v2 = server.BaseUrl() + "/api/v2/write?org=club&bucket=kvt";
  const PushResult refused = Push(v2, "tok3n");
  EXPECT_EQ(refused.outcome, PushResult::Outcome::Refused);
  EXPECT_EQ(refused.message, v2 + " refused the records: 401 Unauthorized: unauthorized access");
  ASSERT_EQ(server.Requests().size(), 1u);
  const sharetest::RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  // The writer adds precision=ns, matching the nanosecond timestamps in the lines.
  EXPECT_EQ(request.path, "/api/v2/write?org=club&bucket=kvt&precision=ns");
  EXPECT_EQ(request.headers.at("authorization"), "Token tok3n");
  EXPECT_EQ(request.headers.at("content-type"), "text/plain; charset=utf-8");
  // A refused push stores no state.
  EXPECT_EQ(PushState(v2), std::nullopt);

  // 1.x credentials go to the server as basic authentication, never into a message or the archive.
  const std::string hostAndPort = server.BaseUrl().substr(std::string("http://").size());
  // Credentials appear both in the user part of the URL and as u and p.
  const std::string withPassword = "http://ham:secret@" + hostAndPort + "/write?db=kvt&u=ham&p=secret";
  server.AnswerWith(Reply::Json(401, "Unauthorized", R"({"error":"authorization failed"})"));
  const PushResult unauthorized = Push(withPassword);
  EXPECT_EQ(unauthorized.message,
            server.BaseUrl() + "/write?db=kvt&u=...&p=... refused the records: 401 Unauthorized: authorization failed");
  EXPECT_EQ(server.Requests().back().headers.at("authorization"), "Basic aGFtOnNlY3JldA==");  // ham:secret

  sharetest::RefusingPort closed;
  const std::string unreachable =
      "http://ham:secret@" + closed.Url().substr(7, closed.Url().find('/', 7) - 7) + "/write?db=kvt";
  // Nothing listens there, so the outcome is Unreachable rather than Refused, and the message
  // still hides the password.
  const PushResult away = Push(unreachable);
  EXPECT_EQ(away.outcome, PushResult::Outcome::Unreachable);
  EXPECT_EQ(away.message.find("secret"), std::string::npos) << away.message;
  EXPECT_NE(away.message.find("no answer from http://127.0.0.1:"), std::string::npos) << away.message;

  server.AnswerWith(Reply::Status(204, "No Content"));
  // Now answered 204, so the push succeeds and stores its state.
  EXPECT_EQ(Push(withPassword).outcome, PushResult::Outcome::Pushed);
  // The key of what was pushed holds no password: another one is the same URL.
  EXPECT_EQ(PushState(server.BaseUrl() + "/write?db=kvt&u=ham&p=other"), std::to_string(kPass) + " 0");
}

}  // namespace
}  // namespace kvt
