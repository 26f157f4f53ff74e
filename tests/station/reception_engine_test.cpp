// What the engine itself decides: which records are this reception's, where
// telemetry frames and records go, when sharing starts anew, and how a
// reception ends (sinks closed, their last news, then Stopped, once).

#include "station/reception_engine.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <functional>

#include "live/kiss_stream.h"
#include "support/kiss_server.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"
#include "support/share_fixtures.h"
#include "support/temp_folder.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

constexpr std::int64_t kArrival = 1700000000000;  // the test's clock for frames without a modem time

Bytes TelemetryAx25(int edac) {
  return logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 0x81, 0x42, {1, 2, 3, 4, 5, 6, 7}));
}

Bytes Kiss(const Bytes& ax25) { return logmaker::ModemFrame(0x00, ax25); }

int Edac(const Payload& payload) { return payload[kEdacHighIndex] * 256 + payload[kEdacLowIndex]; }

// Everything the engine tells, in order, as short lines.
struct Told : ReceptionListener {
  std::vector<std::string> lines;
  std::vector<int> receivedEdacs;
  std::optional<ReceptionCounts> stoppedCounts;
  void Connected(const std::string&, const std::string&) override { lines.push_back("connected"); }
  void RecordReceived(int, const Payload& payload, std::string_view) override {
    receivedEdacs.push_back(Edac(payload));
  }
  void SharingNews(const std::string& text) override { lines.push_back("sharing: " + text); }
  void SinkNews(std::string_view sink, const std::string& text) override {
    lines.push_back(std::string(sink) + ": " + text);
  }
  void Stopped(const ReceptionCounts& counts, const LoadSummary& summary) override {
    lines.push_back("stopped, log holds " + std::to_string(summary.recordCount));
    stoppedCounts = counts;
  }
};

// A sink that keeps what it was given and has news when it closes.
struct KeptSink : ReceptionSink {
  std::vector<std::int64_t>* frameTimes;
  std::vector<int>* recordEdacs;
  int* steps;
  std::vector<std::optional<std::int64_t>> recordTimes;
  std::vector<std::string> news;
  KeptSink(std::vector<std::int64_t>& times, std::vector<int>& edacs, int& stepCount)
      : frameTimes(&times), recordEdacs(&edacs), steps(&stepCount) {}
  std::string_view Name() const override { return "kept"; }
  void FrameReceived(std::int64_t receivedMs, std::span<const std::uint8_t>) override {
    frameTimes->push_back(receivedMs);
  }
  void RecordReceived(int, const Payload& payload, std::optional<std::int64_t> timeMs) override {
    recordEdacs->push_back(Edac(payload));
    recordTimes.push_back(timeMs);
  }
  void Stepped(Clock::time_point) override { ++*steps; }
  void Close() override { news.push_back("closed"); }
  std::vector<std::string> TakeNews() override { return std::exchange(news, {}); }
};

class ReceptionEngineTest : public ::testing::Test {
 protected:
  ReceptionEngine& Engine() {
    if (!engine_) {
      engine_ = std::make_unique<ReceptionEngine>(framer_, host_, ModemChoice{"127.0.0.1", std::to_string(server_.Port()), {}},
                                                  told_);
      engine_->SetWallClock([] { return kArrival; });
      engine_->SetShareQueueFolder(folder_.File("queue"));
    }
    return *engine_;
  }

  // Runs the engine's loop until `done` holds (false: it never did).
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (Clock::now() > end) return false;
      pollfd watched{Engine().Fd(), Engine().Events(), 0};
      const int ready = ::poll(&watched, Engine().Fd() >= 0 ? 1 : 0, 5);
      Engine().Step(ready > 0 ? watched.revents : 0, Clock::now());
    }
    return true;
  }

  std::string Log() const { return folder_.File("live.kss"); }

  fixtures::TempFolder folder_;
  fixtures::KissServer server_;
  LogFramer framer_;
  fixtures::RecordingHost host_;
  Told told_;
  std::unique_ptr<ReceptionEngine> engine_;
};

// The log's earlier pass goes to the program's host only; from Start() on,
// records go to the listener and the sinks too, and telemetry frames to the sinks.
TEST_F(ReceptionEngineTest, OnlyTheRecordsReceivedAreTheReceptions) {
  fixtures::WriteFile(Log(), fixtures::TelemetryFrame(7, 0, 0, {}));
  std::vector<std::int64_t> sinkFrames;
  std::vector<int> sinkRecords;
  int steps = 0;
  auto kept = std::make_unique<KeptSink>(sinkFrames, sinkRecords, steps);
  const KeptSink& sink = *kept;
  Engine().AddSink(std::move(kept));
  ASSERT_EQ(Engine().Open(Log()), std::nullopt);
  EXPECT_EQ(host_.records.Count(), 1);
  Engine().Start();
  ASSERT_TRUE(server_.Accept());
  server_.Send(Kiss(TelemetryAx25(8)) + Kiss(fixtures::BytesOf("not telemetry")));
  ASSERT_TRUE(RunUntil([&] { return Engine().Counts().frames == 2; }));

  EXPECT_EQ(host_.records.Count(), 2);
  EXPECT_EQ(told_.receivedEdacs, std::vector<int>{8});
  EXPECT_EQ(sinkRecords, std::vector<int>{8});
  EXPECT_EQ(sinkFrames, std::vector<std::int64_t>{kArrival});
  // The record's time as the log gives it, in milliseconds: the frame's arrival.
  EXPECT_EQ(sink.recordTimes, std::vector<std::optional<std::int64_t>>{kArrival});
  EXPECT_GT(steps, 0);
  EXPECT_EQ(Engine().Counts().telemetry, 1u);
}

TEST_F(ReceptionEngineTest, ClosingClosesTheSinksTellsTheirNewsThenStoppedOnce) {
  std::vector<std::int64_t> sinkFrames;
  std::vector<int> sinkRecords;
  int steps = 0;
  Engine().AddSink(std::make_unique<KeptSink>(sinkFrames, sinkRecords, steps));
  ASSERT_EQ(Engine().Open(Log()), std::nullopt);
  Engine().Start();
  ASSERT_TRUE(server_.Accept());
  server_.Send(Kiss(TelemetryAx25(1)) + logmaker::ModemFrame(0x00, Bytes(kMaxKissFrame, 0x41)));
  ASSERT_TRUE(RunUntil([&] { return Engine().Counts().dropped == 1; }));
  Engine().Close();
  Engine().Close();
  EXPECT_EQ(told_.lines, (std::vector<std::string>{"connected", "kept: closed", "stopped, log holds 1"}));
  ASSERT_TRUE(told_.stoppedCounts);
  EXPECT_EQ(told_.stoppedCounts->frames, 1u);
  EXPECT_EQ(told_.stoppedCounts->dropped, 1u);
  EXPECT_FALSE(told_.stoppedCounts->shared);
}

ShareSettings Sharing(bool enabled) {
  ShareSettings settings = fixtures::StationSharing("http://127.0.0.1:9/api/telemetry/");
  settings.enabled = enabled;
  return settings;
}

// Frames are shared only with the switch on and the settings ready; the same
// settings again keep the sharing; a queue folder that cannot be one is told.
TEST_F(ReceptionEngineTest, SharesOnlyAsTheSettingsSay) {
  EXPECT_EQ(Engine().ShareWith(Sharing(false)), std::nullopt);
  EXPECT_FALSE(Engine().Counts().shared);
  ShareSettings unready = Sharing(true);
  unready.callsign.clear();
  EXPECT_EQ(Engine().ShareWith(unready), std::nullopt);
  EXPECT_FALSE(Engine().Counts().shared);
  EXPECT_EQ(Engine().ShareWith(Sharing(true)), std::nullopt);
  EXPECT_TRUE(Engine().Counts().shared);
  EXPECT_EQ(Engine().ShareWith(Sharing(true)), std::nullopt);
  EXPECT_TRUE(Engine().Counts().shared);
  EXPECT_EQ(Engine().ShareWith(Sharing(false)), std::nullopt);
  EXPECT_FALSE(Engine().Counts().shared);

  fixtures::WriteFile(folder_.File("not-a-folder"), fixtures::Bytes{1});
  Engine().SetShareQueueFolder(folder_.File("not-a-folder"));
  const std::optional<std::string> failure = Engine().ShareWith(Sharing(true));
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("not-a-folder"), std::string::npos) << *failure;
  EXPECT_FALSE(Engine().Counts().shared);
}

}  // namespace
}  // namespace kvt
