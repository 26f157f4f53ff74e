// The background sender against a server of the tests' own: what is posted,
// what each answer does to the queue, what the user is told, and that no
// frame is lost across a stop.

#include "share/frame_sharer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "support/temp_folder.h"
#include "support/case_names.h"
#include "support/share_fixtures.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

namespace kvt {
namespace {

using fixtures::TempFolder;
using sharetest::RefusingPort;
using sharetest::Reply;
using sharetest::TestHttpServer;
using sharetest::WaitUntil;

// A station south and east: the form's position carries S and E.
ShareSettings Station(const std::string& url) {
  ShareSettings settings = fixtures::StationSharing(url);
  settings.latitude = -33.86785;
  settings.longitude = 151.20732;
  return settings;
}

// Short waits so that retries happen many times within a test.
SharerOptions Quick() {
  SharerOptions options;
  options.timeouts = {std::chrono::milliseconds(2000), std::chrono::milliseconds(300)};
  options.firstRetryDelay = std::chrono::milliseconds(5);
  options.longestRetryDelay = std::chrono::milliseconds(40);
  return options;
}

SharedFrame Frame(int number) {
  return SharedFrame{1709967903042 + number, {0x82, 0xA0, static_cast<std::uint8_t>(number), 0x7E}};
}

std::vector<std::string> BodiesOf(const ShareSettings& settings, int count) {
  std::vector<std::string> bodies;
  for (int i = 0; i < count; ++i) bodies.push_back(SidsFormBody(settings, Frame(i)));
  return bodies;
}

std::size_t FilesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Messages as they come, gathered until `count` are there.
std::vector<std::string> GatherMessages(FrameSharer& sharer, std::size_t count) {
  std::vector<std::string> messages;
  WaitUntil([&] {
    for (std::string& message : sharer.TakeMessages()) messages.push_back(std::move(message));
    return messages.size() >= count;
  });
  return messages;
}

class Delivered : public testing::TestWithParam<int> {};

TEST_P(Delivered, EachFrameIsOnePostAndLeavesTheQueue) {
  TestHttpServer server;
  server.AnswerWith(Reply::Status(GetParam(), GetParam() == 201 ? "Created" : "OK"));
  TempFolder queue;
  const ShareSettings settings = Station(server.Url());
  FrameSharer sharer(settings, queue.Path(), Quick());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sharer.Submit(Frame(i)));

  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().sent == 3; }));
  const ShareCounts counts = sharer.Counts();
  EXPECT_EQ(counts.queued, 0);
  EXPECT_EQ(counts.failed, 0);
  EXPECT_EQ(counts.ignored, 0);
  EXPECT_EQ(FilesIn(queue.Path()), 0u);
  EXPECT_TRUE(sharer.TakeMessages().empty());

  const std::vector<sharetest::RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/telemetry/");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers.count("expect"), 0u);
  }
  EXPECT_EQ(server.DeliveredBodies(), BodiesOf(settings, 3));
  EXPECT_EQ(requests[0].body,
            "noradID=51025&source=DL1ABC&timestamp=2024-03-09T07%3A05%3A03.042Z&frame=82A0007E"
            "&locator=longLat&longitude=151.20732E&latitude=33.86785S");
}
INSTANTIATE_TEST_SUITE_P(Answers, Delivered, testing::Values(201, 200));

TEST(Refused, FramesAreDroppedAndEachStatusIsToldOnce) {
  TestHttpServer server;
  server.AnswerWith(Reply::Status(400, "Bad Request", "  Unknown satellite 51025 \r\n<p>details</p>\n"));
  TempFolder queue;
  FrameSharer sharer(Station(server.Url()), queue.Path(), Quick());
  for (int i = 0; i < 3; ++i) sharer.Submit(Frame(i));
  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().failed == 3; }));

  server.AnswerWith(Reply::Status(404, "Not Found"));
  sharer.Submit(Frame(3));
  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().failed == 4; }));
  server.AnswerWith(Reply::Status(400, "Bad Request", "again"));
  sharer.Submit(Frame(4));
  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().failed == 5; }));

  EXPECT_EQ(sharer.TakeMessages(), (std::vector<std::string>{
                                       "the server refused a frame: 400 Bad Request: Unknown satellite 51025",
                                       "the server refused a frame: 404 Not Found",
                                   }));
  EXPECT_EQ(sharer.Counts().sent, 0);
  EXPECT_EQ(sharer.Counts().queued, 0);
  EXPECT_EQ(FilesIn(queue.Path()), 0u);
  EXPECT_EQ(server.Requests().size(), 5u);  // each tried once
}

struct TroubleCase {
  const char* name;
  Reply reply;
  const char* told;  // the start of the one message about it
};

class PassingTrouble : public testing::TestWithParam<TroubleCase> {};

TEST_P(PassingTrouble, KeepsTheFramesInOrderUntilTheServerTakesThem) {
  TestHttpServer server;
  server.AnswerWith(GetParam().reply);
  TempFolder queue;
  const ShareSettings settings = Station(server.Url());
  FrameSharer sharer(settings, queue.Path(), Quick());
  for (int i = 0; i < 3; ++i) sharer.Submit(Frame(i));

  ASSERT_TRUE(server.WaitForRequests(3));  // the first frame, tried again and again
  EXPECT_EQ(sharer.Counts().queued, 3);
  EXPECT_EQ(FilesIn(queue.Path()), 3u);
  for (const auto& request : server.Requests()) EXPECT_EQ(request.body, BodiesOf(settings, 1)[0]);

  server.AnswerWith(Reply::Status(201, "Created"));
  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().sent == 3; }));
  EXPECT_EQ(server.DeliveredBodies(), BodiesOf(settings, 3));
  EXPECT_EQ(sharer.Counts().failed, 0);
  EXPECT_EQ(FilesIn(queue.Path()), 0u);

  const std::vector<std::string> messages = sharer.TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].starts_with(GetParam().told)) << messages[0];
  EXPECT_TRUE(messages[0].ends_with("; the frames wait in the queue and are sent later")) << messages[0];
  EXPECT_EQ(messages[1], "the server takes frames again");
}

const TroubleCase kTroubles[] = {
    {"server error", Reply::Status(500, "Internal Server Error", "database down"),
     "the server does not take frames now: 500 Internal Server Error: database down"},
    {"bad gateway", Reply::Status(502, "Bad Gateway"), "the server does not take frames now: 502 Bad Gateway"},
    {"too many requests", Reply::Status(429, "Too Many Requests"),
     "the server does not take frames now: 429 Too Many Requests"},
    {"no answer", Reply::Silence(), "no answer from http://127.0.0.1:"},
};
INSTANTIATE_TEST_SUITE_P(Answers, PassingTrouble, testing::ValuesIn(kTroubles), fixtures::CaseName());

// The sharer is destroyed while the server does not take frames; a new one on
// the same queue folder sends every frame exactly once, in order.
TEST(Restart, NothingIsLostWhileTheServerRefuses) {
  TestHttpServer server;
  server.AnswerWith(Reply::Status(503, "Service Unavailable"));
  TempFolder queue;
  const ShareSettings settings = Station(server.Url());
  {
    FrameSharer sharer(settings, queue.Path(), Quick());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(sharer.Submit(Frame(i)));
    ASSERT_TRUE(server.WaitForRequests(2));
  }
  EXPECT_EQ(FilesIn(queue.Path()), 5u);

  server.AnswerWith(Reply::Status(201, "Created"));
  FrameSharer again(settings, queue.Path(), Quick());
  EXPECT_EQ(again.Counts().queued + again.Counts().sent, 5);
  ASSERT_TRUE(WaitUntil([&] { return again.Counts().sent == 5; }));
  EXPECT_EQ(server.DeliveredBodies(), BodiesOf(settings, 5));
  EXPECT_EQ(FilesIn(queue.Path()), 0u);
}

TEST(Restart, NothingIsLostWhileNobodyListens) {
  TempFolder queue;
  std::vector<std::string> bodies;
  {
    RefusingPort nobody;
    const ShareSettings settings = Station(nobody.Url());
    FrameSharer sharer(settings, queue.Path(), Quick());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(sharer.Submit(Frame(i)));
    bodies = BodiesOf(settings, 4);
    const std::vector<std::string> messages = GatherMessages(sharer, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("no answer from " + nobody.Url() + ": ")) << messages[0];
    EXPECT_EQ(sharer.Counts().queued, 4);
  }

  TestHttpServer server;  // the frames' form does not name the server: a new address is fine
  FrameSharer again(Station(server.Url()), queue.Path(), Quick());
  ASSERT_TRUE(WaitUntil([&] { return again.Counts().sent == 4; }));
  EXPECT_EQ(server.DeliveredBodies(), bodies);
}

// A URL with a user name and password: no message shows them.
TEST(Messages, NeverShowTheUrlsCredentials) {
  TempFolder queue;
  RefusingPort nobody;
  const std::string url = nobody.Url();  // http://127.0.0.1:<port>/...
  const std::string withCredentials = "http://kvtuser:S3cretPass@" + url.substr(std::string("http://").size());
  FrameSharer sharer(Station(withCredentials), queue.Path(), Quick());
  sharer.Submit(Frame(0));
  const std::vector<std::string> messages = GatherMessages(sharer, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("no answer from " + url + ": ")) << messages[0];
  EXPECT_EQ(messages[0].find("S3cretPass"), std::string::npos);
  EXPECT_EQ(messages[0].find("kvtuser"), std::string::npos);
}

// A database that moved is told once, with where it went; its frames stay in
// the queue and are tried again only after the longest retry delay.
class Moved : public testing::TestWithParam<int> {};

TEST_P(Moved, IsToldOnceAndNotHammered) {
  TestHttpServer server;
  server.AnswerWith(Reply::Moved(GetParam(), "Moved", "https://kvt:S3cret@db.example.org/api/telemetry/"));
  TempFolder queue;
  SharerOptions options = Quick();
  options.longestRetryDelay = std::chrono::milliseconds(60'000);
  FrameSharer sharer(Station(server.Url()), queue.Path(), options);
  for (int i = 0; i < 3; ++i) sharer.Submit(Frame(i));

  const std::vector<std::string> messages = GatherMessages(sharer, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "the database has moved to https://db.example.org/api/telemetry/ (" +
                             std::to_string(GetParam()) +
                             " Moved); the frames wait in the queue until the URL is changed");
  // The usual back-off would have tried again several times by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(sharer.Counts().queued, 3);
  EXPECT_EQ(sharer.Counts().failed, 0);
  EXPECT_EQ(FilesIn(queue.Path()), 3u);
  EXPECT_TRUE(sharer.TakeMessages().empty());
}
INSTANTIATE_TEST_SUITE_P(Answers, Moved, testing::Values(301, 302, 307, 308));

// A stop neither waits out a long request nor a long retry delay, and keeps the frame.
struct StopCase {
  const char* name;
  Reply reply;
  bool answered;  // the worker has the answer and waits to try again
};

class Stop : public testing::TestWithParam<StopCase> {};

TEST_P(Stop, IsPromptAndKeepsTheFrame) {
  TestHttpServer server;
  server.AnswerWith(GetParam().reply);
  TempFolder queue;
  SharerOptions slow;
  slow.timeouts = {std::chrono::minutes(10), std::chrono::minutes(10)};
  slow.firstRetryDelay = std::chrono::minutes(10);
  slow.longestRetryDelay = std::chrono::minutes(10);
  {
    FrameSharer sharer(Station(server.Url()), queue.Path(), slow);
    sharer.Submit(Frame(0));
    ASSERT_TRUE(server.WaitForRequests(1));
    if (GetParam().answered) {
      ASSERT_EQ(GatherMessages(sharer, 1).size(), 1u);
    }
  }  // a hang here fails the test by its time limit
  EXPECT_EQ(FilesIn(queue.Path()), 1u);
  EXPECT_EQ(server.Requests().size(), 1u);
}

const StopCase kStops[] = {
    {"during a request", Reply::Silence(), false},
    {"during a retry delay", Reply::Status(500, "Internal Server Error"), true},
};
INSTANTIATE_TEST_SUITE_P(Sharer, Stop, testing::ValuesIn(kStops), fixtures::CaseName());

TEST(Leftovers, FilesThatAreNotOursStayAndAreNotSent) {
  TestHttpServer server;
  TempFolder queue;
  const ShareSettings settings = Station(server.Url());
  const std::string earlier = SidsFormBody(settings, Frame(0));
  queue.Write("readme.txt", "noradID=1\n");
  queue.Write("0000000000000001.frame", "garbage");
  queue.Write("0000000000000002.frame", "zevorin-kvt shared frame 1\n" + earlier + "\n");

  FrameSharer sharer(settings, queue.Path(), Quick());
  sharer.Submit(Frame(1));
  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().sent == 2; }));
  EXPECT_EQ(sharer.Counts().ignored, 2);
  EXPECT_EQ(sharer.Counts().queued, 0);
  EXPECT_EQ(server.DeliveredBodies(), (std::vector<std::string>{earlier, SidsFormBody(settings, Frame(1))}));
  EXPECT_EQ(queue.Names(), (std::set<std::string>{"readme.txt", "0000000000000001.frame"}));
  EXPECT_EQ(queue.Read("0000000000000001.frame"), "garbage");
}

TEST(Submit, FromSeveralThreadsEveryFrameArrivesOnce) {
  TestHttpServer server;
  TempFolder queue;
  const ShareSettings settings = Station(server.Url());
  FrameSharer sharer(settings, queue.Path(), Quick());
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&sharer, t] {
      for (int i = 0; i < 10; ++i) sharer.Submit(Frame(t * 10 + i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(WaitUntil([&] { return sharer.Counts().sent == 30; }));

  std::vector<std::string> delivered = server.DeliveredBodies();
  std::vector<std::string> expected = BodiesOf(settings, 30);
  std::sort(delivered.begin(), delivered.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(delivered, expected);
}

TEST(FrameSharer, WantsCompleteSettings) {
  TempFolder queue;
  ShareSettings settings = Station("http://127.0.0.1:9/");
  settings.callsign.clear();
  EXPECT_THROW(FrameSharer(settings, queue.Path() + "/share-queue", Quick()), std::invalid_argument);
  EXPECT_FALSE(queue.Has("share-queue"));
}

}  // namespace
}  // namespace kvt
