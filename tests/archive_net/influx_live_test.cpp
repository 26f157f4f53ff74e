// --influx on --live: frames queued on disk as they come, pushed once a
// second as one batch, kept while the server is away or refuses the token.

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/influx_line.h"
#include "archive_net/influx_live_pusher.h"
#include "base/station_name.h"
#include "influxd_server.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"
#include "support/temp_folder.h"
#include "tools/frame_kit.h"

namespace kvt {
namespace {

using fixtures::TempFolder;
using sharetest::RefusingPort;
using sharetest::Reply;
using sharetest::TestHttpServer;
using sharetest::WaitUntil;

constexpr std::int64_t kPass = 1709967903000;  // 2024-03-09 07:05:03 UTC

Payload Telemetry(int edac) { return logmaker::TelemetryPayload(edac, 0x81, 0x42, {180, 20, 160, 4, 150, 190, 180}); }

InfluxTarget Target(const std::string& url) { return *ParseInfluxTarget(url, std::nullopt).target; }

LivePushOptions Quick() {
  LivePushOptions options;
  options.timeouts = PostTimeouts{std::chrono::seconds(2), std::chrono::seconds(5)};
  options.firstRetryDelay = std::chrono::milliseconds(50);
  options.longestRetryDelay = std::chrono::milliseconds(200);
  return options;
}

// The lines a record of the given EDAC makes for a station (the n-th record of its millisecond).
std::string LinesOf(std::int64_t ms, int edac, std::uint32_t numberInMs = 0, const std::string& station = "DL1ABC") {
  std::string lines;
  AppendInfluxLines(lines, ArchivedRecord{.timeMs = ms, .payload = Telemetry(edac), .stations = {station}, .numberInMs = numberInMs});
  return lines;
}

// The frames waiting in the queues under `folder`, whatever their URL.
std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    count += entry.path().extension() == ".frame";
  }
  return count;
}

TEST(InfluxLivePusher, TheFramesOfOneSecondGoInOneRequest) {
  TempFolder temp;
  TestHttpServer server;
  server.AnswerWith(Reply::Status(204, "No Content"));
  InfluxLivePusher pusher(Target(server.BaseUrl() + "/write?db=kvt"), "DL1ABC", temp.File("queue"), Quick());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pusher.Submit(kPass + i * 500, logmaker::TelemetryAx25(Telemetry(i))));
  ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed == 3; }));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/write?db=kvt&precision=ns");
  EXPECT_EQ(requests[0].body, LinesOf(kPass, 0) + LinesOf(kPass + 500, 1) + LinesOf(kPass + 1000, 2));
  EXPECT_EQ(pusher.Counts().queued, 0u);
  EXPECT_EQ(FilesIn(temp.File("queue")), 0u);
  EXPECT_TRUE(pusher.TakeMessages().empty());
}

TEST(InfluxLivePusher, WhileTheServerIsAwayFramesWaitOnDiskAndGoAfterARestart) {
  TempFolder temp;
  int port = 0;
  std::string url;
  {
    RefusingPort away;
    port = away.Port();
    url = away.Url().substr(0, away.Url().find("/api/")) + "/write?db=kvt";
    InfluxLivePusher pusher(Target(url), "DL1ABC", temp.File("queue"), Quick());
    EXPECT_TRUE(pusher.Submit(kPass, logmaker::TelemetryAx25(Telemetry(1))));
    EXPECT_TRUE(pusher.Submit(kPass + 1000, logmaker::TelemetryAx25(Telemetry(2))));
    std::vector<std::string> messages;
    ASSERT_TRUE(WaitUntil([&] {
      for (std::string& message : pusher.TakeMessages()) messages.push_back(message);
      return !messages.empty();
    }));
    EXPECT_NE(messages[0].find("no answer from " + url.substr(0, url.find('/', 7))), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("the frames wait in the queue and are pushed later"), std::string::npos);
    pusher.Stop();
    EXPECT_EQ(pusher.Counts().queued, 2u);
  }
  EXPECT_EQ(FilesIn(temp.File("queue")), 2u);

  TestHttpServer server(port);
  server.AnswerWith(Reply::Status(204, "No Content"));
  InfluxLivePusher again(Target(url), "someone else", temp.File("queue"), Quick());
  ASSERT_TRUE(WaitUntil([&] { return again.Counts().pushed == 2; })) << ::testing::PrintToString(again.TakeMessages());
  // Each frame keeps the station it was received with.
  EXPECT_EQ(server.DeliveredBodies(), std::vector<std::string>{LinesOf(kPass, 1) + LinesOf(kPass + 1000, 2)});
  EXPECT_EQ(FilesIn(temp.File("queue")), 0u);
}

TEST(InfluxLivePusher, FramesQueuedForOneUrlGoThereAndNowhereElse) {
  TempFolder temp;
  TestHttpServer server;
  server.AnswerWith(Reply::Status(503, "Service Unavailable"));
  const std::string other = server.BaseUrl() + "/write?db=other";
  {
    InfluxLivePusher pusher(Target(other), "DL1ABC", temp.File("queue"), Quick());
    EXPECT_TRUE(pusher.Submit(kPass, logmaker::TelemetryAx25(Telemetry(1))));
    ASSERT_TRUE(server.WaitForRequests(1));
  }
  server.AnswerWith(Reply::Status(204, "No Content"));
  {
    // With credentials in it, it is still the other URL's queue that waits.
    const std::string live3 = "http://ham:secret@" + server.BaseUrl().substr(7) + "/write?db=live3";
    InfluxLivePusher pusher(Target(live3), "DL1ABC", temp.File("queue"), Quick());
    EXPECT_TRUE(pusher.Submit(kPass + 1000, logmaker::TelemetryAx25(Telemetry(2))));
    ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed == 1; }));
    EXPECT_EQ(pusher.Counts().queued, 0u);
  }
  InfluxLivePusher pusher(Target(other), "DL1ABC", temp.File("queue"), Quick());
  ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed == 1; }));
  std::vector<std::pair<std::string, std::string>> delivered;
  for (const auto& request : server.Requests()) {
    if (request.answeredStatus == 204) delivered.emplace_back(request.path, request.body);
  }
  EXPECT_EQ(delivered, (std::vector<std::pair<std::string, std::string>>{
                           {"/write?db=live3&precision=ns", LinesOf(kPass + 1000, 2)},
                           {"/write?db=other&precision=ns", LinesOf(kPass, 1)}}));
}

TEST(InfluxLivePusher, ASecondRunOnTheSameUrlIsToldAnotherRunPushesThere) {
  TempFolder temp;
  TestHttpServer server;
  server.AnswerWith(Reply::Status(204, "No Content"));
  const std::string url = server.BaseUrl() + "/write?db=kvt";
  InfluxLivePusher first(Target(url), "DL1ABC", temp.File("queue"), Quick());
  try {
    InfluxLivePusher second(Target(url), "DL1ABC", temp.File("queue"), Quick());
    ADD_FAILURE() << "a second pusher on the same queue";
  } catch (const ShareQueueError& error) {
    const std::string text = error.what();
    EXPECT_TRUE(text.starts_with("another running program pushes to " + url + " through the queue " +
                                 temp.File("queue") + "/"))
        << text;
    EXPECT_EQ(text.find("share"), std::string::npos) << text;
  }
  // Another URL has a queue of its own.
  InfluxLivePusher elsewhere(Target(server.BaseUrl() + "/write?db=other"), "DL1ABC", temp.File("queue"), Quick());
}

TEST(InfluxLivePusher, FramesOfOneMillisecondAreNumberedInTheOrderTheyCame) {
  influxtest::InfluxdServer& influxd = influxtest::SharedInfluxd();
  influxd.CreateDatabase("live_one_ms");
  TempFolder temp;
  InfluxLivePusher pusher(Target(influxd.WriteUrl("live_one_ms")), "DL1ABC", temp.File("queue"), Quick());
  for (int edac : {1, 2, 3}) EXPECT_TRUE(pusher.Submit(kPass, logmaker::TelemetryAx25(Telemetry(edac))));
  EXPECT_TRUE(pusher.Submit(kPass + 1, logmaker::TelemetryAx25(Telemetry(4))));
  EXPECT_TRUE(pusher.Submit(kPass, logmaker::TelemetryAx25(Telemetry(5))));
  // A modem's clock that goes back: each millisecond earlier than any before.
  for (int i = 1; i <= 300; ++i) EXPECT_TRUE(pusher.Submit(kPass - i, logmaker::TelemetryAx25(Telemetry(i))));
  ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed == 305; }))
      << ::testing::PrintToString(pusher.TakeMessages());
  EXPECT_EQ(influxd.PointCount("live_one_ms"), 305);
}

TEST(InfluxLivePusher, FramesAnEarlierVersionQueuedForNoUrlAreToldOfNotSent) {
  TempFolder temp;
  std::filesystem::create_directories(temp.File("queue"));
  temp.Write("queue/0000000000000001.frame",
             "zevorin-kvt shared frame 1\n" + LiveFrameEntry(kPass, 0, Telemetry(1), "DL1ABC") + "\n");
  TestHttpServer server;
  server.AnswerWith(Reply::Status(204, "No Content"));
  const std::string url = server.BaseUrl() + "/write?db=kvt";
  InfluxLivePusher pusher(Target(url), "DL1ABC", temp.File("queue"), Quick());
  EXPECT_EQ(pusher.TakeMessages(),
            std::vector<std::string>{"1 frame an earlier version queued for a URL it did not note wait in " +
                                     temp.File("queue") + ": to push them to " + url + ", move them into " +
                                     InfluxQueueOf(temp.File("queue"), url) + " while no --influx run is under way"});
  EXPECT_EQ(pusher.Counts().queued, 0u);
  EXPECT_EQ(FilesIn(temp.File("queue")), 1u);
}

TEST(InfluxLivePusher, TheStationIsKeptShortAndOnOneLine) {
  TempFolder temp;
  TestHttpServer server;
  server.AnswerWith(Reply::Status(204, "No Content"));
  const std::string comment = "  DL1ABC\r\nzevorin_kvt,station=X edac=1i 1\n" + std::string(300, 'x');
  InfluxLivePusher pusher(Target(server.BaseUrl() + "/write?db=kvt"), comment, temp.File("queue"), Quick());
  EXPECT_TRUE(pusher.Submit(kPass, logmaker::TelemetryAx25(Telemetry(1))));
  ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed == 1; }));
  EXPECT_EQ(server.DeliveredBodies(), std::vector<std::string>{LinesOf(kPass, 1, 0, StationName(comment))});
  EXPECT_LE(StationName(comment).size(), kStationNameBytes);
}

TEST(InfluxLivePusher, ALineRefusedForGoodIsDroppedAndTheOthersOfItsSecondGo) {
  TempFolder temp;
  TestHttpServer server;
  server.AnswerBy([](const sharetest::RecordedRequest& request) {
    return request.body.find(",edac=2i,") != std::string::npos
               ? Reply::Json(400, "Bad Request", R"({"error":"partial write: field type conflict"})")
               : Reply::Status(204, "No Content");
  });
  InfluxLivePusher pusher(Target(server.BaseUrl() + "/write?db=kvt"), "DL1ABC", temp.File("queue"), Quick());
  for (int edac : {1, 2, 3}) EXPECT_TRUE(pusher.Submit(kPass + edac, logmaker::TelemetryAx25(Telemetry(edac))));
  ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed + pusher.Counts().dropped == 3; }));
  EXPECT_EQ(pusher.Counts().pushed, 2u);
  EXPECT_EQ(pusher.Counts().dropped, 1u);
  std::string delivered;
  for (const std::string& body : server.DeliveredBodies()) delivered += body;
  EXPECT_EQ(delivered, LinesOf(kPass + 1, 1) + LinesOf(kPass + 3, 3));
  EXPECT_EQ(pusher.TakeMessages(),
            std::vector<std::string>{"the server refused frames: 400 Bad Request: partial write: field type conflict"});
}

TEST(InfluxLivePusher, LinesRefusedForGoodAreDroppedAWrongTokenKeepsThem) {
  struct Case {
    Reply reply;
    bool dropped;
    std::string message;
  };
  const Case cases[] = {
      {Reply::Json(400, "Bad Request", R"({"error":"partial write: field type conflict"})"), true,
       "the server refused frames: 400 Bad Request: partial write: field type conflict"},
      {Reply::Json(401, "Unauthorized", R"({"error":"authorization failed"})"), false,
       "the server does not take frames now: 401 Unauthorized: authorization failed; "
       "the frames wait in the queue and are pushed later"},
      {Reply::Json(404, "Not Found", R"({"error":"database not found: \"kvt\""})"), false,
       "the server does not take frames now: 404 Not Found: database not found: \"kvt\"; "
       "the frames wait in the queue and are pushed later"},
      {Reply::Status(503, "Service Unavailable"), false,
       "the server does not take frames now: 503 Service Unavailable; the frames wait in the queue and are pushed "
       "later"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    TestHttpServer server;
    server.AnswerWith(c.reply);
    LivePushOptions options = Quick();
    options.batchInterval = std::chrono::milliseconds(50);
    InfluxLivePusher pusher(Target(server.BaseUrl() + "/write?db=kvt"), "DL1ABC", temp.File("queue"), options);
    EXPECT_TRUE(pusher.Submit(kPass, logmaker::TelemetryAx25(Telemetry(1))));
    ASSERT_TRUE(server.WaitForRequests(c.dropped ? 1 : 3)) << c.message;  // kept ones are tried again
    pusher.Stop();
    EXPECT_EQ(pusher.Counts().dropped, c.dropped ? 1u : 0u) << c.message;
    EXPECT_EQ(pusher.Counts().queued, c.dropped ? 0u : 1u) << c.message;
    EXPECT_EQ(pusher.TakeMessages(), std::vector<std::string>{c.message});  // told once
  }
}

TEST(InfluxLivePusher, TheRealServerHoldsThePointsPushedLive) {
  influxtest::InfluxdServer& influxd = influxtest::SharedInfluxd();
  influxd.CreateDatabase("live");
  TempFolder temp;
  InfluxLivePusher pusher(Target(influxd.WriteUrl("live")), "DL1ABC", temp.File("queue"), Quick());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pusher.Submit(kPass + i * 4000, logmaker::TelemetryAx25(Telemetry(i))));
  ASSERT_TRUE(WaitUntil([&] { return pusher.Counts().pushed == 4; }))
      << ::testing::PrintToString(pusher.TakeMessages());
  const nlohmann::json series = influxd.Points("live", "station");
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0]["tags"]["station"], "DL1ABC");
  ASSERT_EQ(series[0]["values"].size(), 4u);
  const auto edacColumn =
      std::find(series[0]["columns"].begin(), series[0]["columns"].end(), "edac") - series[0]["columns"].begin();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(series[0]["values"][i][0], kPass + i * 4000);
    EXPECT_EQ(series[0]["values"][i][edacColumn], i);
  }
}

}  // namespace
}  // namespace kvt
