// Live reception over a real connection to a KISS server of the test's own:
// frames however they are cut into reads, KISS ports, modem timestamps,
// frames too long, and a connection that is lost and comes back.

#include "live/live_receiver.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <functional>

#include "support/kiss_server.h"
#include "support/log_fixtures.h"
#include "support/recording_host.h"

namespace kvt {
namespace {

using fixtures::Bytes;
using fixtures::operator+;

constexpr std::int64_t kPassStart = 1206800551250;  // 2008-03-29 14:22:31.250 UTC
constexpr std::int64_t kArrival = 1700000000000;    // the test's clock for frames without a modem time

using logmaker::ModemTime;

Bytes TelemetryAx25(int edac) {
  return logmaker::TelemetryAx25(logmaker::TelemetryPayload(edac, 0x81, 0x42, {1, 2, 3, 4, 5, 6, 7}));
}

Bytes Kiss(std::uint8_t command, const Bytes& ax25) { return logmaker::ModemFrame(command, ax25); }

struct Events : ReceiverListener {
  int connected = 0;
  int lost = 0;
  std::vector<std::int64_t> telemetryTimes;
  void Connected(const std::string&, const std::string&) override { ++connected; }
  void Lost(const std::string&, std::chrono::seconds) override { ++lost; }
  void TelemetryReceived(std::int64_t receivedMs, std::span<const std::uint8_t>) override {
    telemetryTimes.push_back(receivedMs);
  }
};

// A receiver that records into a log of its own, with the test's clock.
class Reception {
 public:
  explicit Reception(fixtures::KissServer& server, std::optional<int> kissPort = std::nullopt)
      : session_(framer_, host),
        receiver_("127.0.0.1", std::to_string(server.Port()), kissPort, session_, events) {
    EXPECT_EQ(session_.Open(folder_.File("live.kss")), std::nullopt);
    receiver_.now = [] { return kArrival; };
    receiver_.Start();
  }

  // Runs the receiver's event loop until `done` holds (false: it never did).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() > end) return false;
      KissClient& client = receiver_.Client();
      pollfd watched{client.Fd(), client.Events(), 0};
      const int ready = ::poll(&watched, client.Fd() >= 0 ? 1 : 0, 5);
      client.Step(ready > 0 ? watched.revents : 0, Clock::now());
    }
    return true;
  }
  // Until the log holds `bytes` bytes.
  bool RunUntilLogHolds(std::size_t bytes) {
    return RunUntil([&] { return fixtures::ReadFile(folder_.File("live.kss")).size() >= bytes; });
  }

  std::string Log() const { return fixtures::ReadFile(folder_.File("live.kss")); }
  LiveReceiver& Receiver() { return receiver_; }

  fixtures::RecordingHost host;
  Events events;

 private:
  fixtures::TempFolder folder_;
  LogFramer framer_;
  LiveSession session_;
  LiveReceiver receiver_;
};

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The stream cut into two sends at every offset, inside escape pairs too:
// every frame is recorded once, whole, with its modem time.
TEST(LiveReceiver, FramesSplitAnywhereAreRecordedWhole) {
  fixtures::KissServer server;
  Reception reception(server);
  ASSERT_TRUE(server.Accept());
  const Bytes ax25 = TelemetryAx25(0xC0DB);  // escapes in the payload
  const Bytes stream = ModemTime(kPassStart) + Kiss(0x00, ax25) + Kiss(0x10, TelemetryAx25(2));
  Bytes expected;
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    server.Send(std::span(stream).first(split));
    reception.RunUntil([] { return false; }, std::chrono::milliseconds(2));
    server.Send(std::span(stream).subspan(split));
    AppendReceivedFrame(expected, kPassStart, ax25);
    AppendReceivedFrame(expected, kArrival, TelemetryAx25(2));
    ASSERT_TRUE(reception.RunUntilLogHolds(expected.size())) << "split at " << split;
  }
  EXPECT_EQ(reception.Log(), Text(expected));
  EXPECT_EQ(reception.host.records.Count(), static_cast<int>(2 * (stream.size() + 1)));
  EXPECT_EQ(reception.events.telemetryTimes.front(), kPassStart);
}

TEST(LiveReceiver, TakesOneKissPortWhenAsked) {
  fixtures::KissServer server;
  Reception reception(server, 1);
  ASSERT_TRUE(server.Accept());
  // Several frames in one send: port 0, a modem time, port 1, another command, port 1 again.
  server.Send(Kiss(0x00, TelemetryAx25(1)) + ModemTime(kPassStart) + Kiss(0x10, TelemetryAx25(2)) +
              Kiss(0x16, Bytes{1, 2, 3}) + Kiss(0x10, TelemetryAx25(3)));
  Bytes expected;
  AppendReceivedFrame(expected, kPassStart, TelemetryAx25(2));
  AppendReceivedFrame(expected, kArrival, TelemetryAx25(3));
  ASSERT_TRUE(reception.RunUntilLogHolds(expected.size()));
  EXPECT_EQ(reception.Log(), Text(expected));
  EXPECT_EQ(reception.Receiver().Counts().frames, 2u);
}

TEST(LiveReceiver, AFrameTooLongIsDroppedAndTheConnectionStays) {
  fixtures::KissServer server;
  Reception reception(server);
  ASSERT_TRUE(server.Accept());
  server.Send(Kiss(0x00, Bytes(kMaxKissFrame, 0x41)) + Kiss(0x00, TelemetryAx25(4)));
  Bytes expected;
  AppendReceivedFrame(expected, kArrival, TelemetryAx25(4));
  ASSERT_TRUE(reception.RunUntilLogHolds(expected.size()));
  EXPECT_EQ(reception.Log(), Text(expected));
  EXPECT_EQ(reception.Receiver().Counts().stream.oversized, 1u);
  EXPECT_EQ(reception.events.lost, 0);
}

// The modem goes away in the middle of a frame and comes back: the cut frame
// is dropped, and the reception goes on into the same log.
TEST(LiveReceiver, ALostConnectionComesBackAndTheLogGoesOn) {
  fixtures::KissServer server;
  Reception reception(server);
  ASSERT_TRUE(server.Accept());
  const Bytes whole = Kiss(0x00, TelemetryAx25(5));
  server.Send(whole + Bytes(whole.begin(), whole.begin() + 20));
  Bytes expected;
  AppendReceivedFrame(expected, kArrival, TelemetryAx25(5));
  ASSERT_TRUE(reception.RunUntilLogHolds(expected.size()));
  server.Disconnect();
  ASSERT_TRUE(reception.RunUntil([&] { return reception.events.lost == 1; }));

  // The next connection comes after the first retry delay.
  ASSERT_TRUE(reception.RunUntil([&] { return reception.events.connected == 2; }, std::chrono::seconds(5)));
  ASSERT_TRUE(server.Accept());
  server.Send(Bytes(whole.begin() + 20, whole.end()) + whole);  // the rest of the cut frame is noise now
  AppendReceivedFrame(expected, kArrival, TelemetryAx25(5));
  ASSERT_TRUE(reception.RunUntilLogHolds(expected.size()));
  EXPECT_EQ(reception.Log(), Text(expected));
  EXPECT_EQ(reception.Receiver().Counts().stream.cut, 1u);
}

}  // namespace
}  // namespace kvt
