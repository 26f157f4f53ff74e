// Any bytes from a modem, through the live reception path: the KISS stream
// deframer, the receiver (modem timestamps, KISS ports, frames too long for
// a log) and the session's pass, without a connection or a log. The first
// byte picks the KISS port taken and where the connection is lost once.

#include <cstdint>
#include <optional>
#include <span>

#include "decoder/frame_classification.h"
#include "fuzz/fuzz_support.h"
#include "live/live_receiver.h"

namespace {

using namespace kvt;
using fuzz::Expect;

struct Events : ReceiverListener {
  std::uint64_t telemetry = 0;
  int notices = 0;
  void TelemetryReceived(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) override {
    Expect(IsTelemetryAx25(ax25), "only telemetry frames are told as telemetry");
    Expect(receivedMs > 0, "a reception time");
    ++telemetry;
  }
  void RecordingFailed(const IoFailure&) override { Expect(false, "a reception without a log never fails"); }
  void Notice(const std::string&) override { ++notices; }
};

struct Records : LoadHost {
  RecordTable records;
  void RecordDecoded(int, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    records.Append(payload, timestamp);
  }
  bool YieldDue() override { return false; }
};

struct FrameCount : KissFrameSink {
  std::uint64_t frames = 0;
  void OnKissFrame(std::uint8_t, std::span<const std::uint8_t> data) override {
    Expect(data.size() < kMaxKissFrame, "a frame handed over fits the stream's limit");
    ++frames;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  const std::optional<int> kissPort = choice & 0x10 ? std::optional<int>(choice & 0x0F) : std::nullopt;
  const std::size_t lostAt = stream.size() * (choice >> 5) / 8;

  LogFramer framer;
  Records host;
  LiveSession session(framer, host);
  Expect(!session.Open(""), "a reception without a log opens");
  Events events;
  LiveReceiver receiver("modem.invalid", "8001", kissPort, session, events);
  receiver.now = [] { return std::int64_t{1700000000000}; };
  LinkListener& link = receiver;
  link.OnBytes(stream.first(lostAt));
  if (choice & 0x80) link.OnLost("fuzz", std::chrono::seconds(1));
  link.OnBytes(stream.subspan(lostAt));
  session.Close();

  const ReceiverCounts counts = receiver.Counts();
  Expect(!receiver.Failed(), "the reception goes on");
  Expect(counts.telemetry <= counts.frames, "telemetry frames are among the frames");
  Expect(counts.notRecorded <= counts.frames, "frames not recorded are among the frames");
  Expect(events.notices == (counts.notRecorded > 0 ? 1 : 0), "a frame too long for a log is named once");
  Expect(events.telemetry == counts.telemetry, "every telemetry frame is told");
  Expect(static_cast<std::uint64_t>(host.records.Count()) == counts.telemetry, "every telemetry frame is decoded");
  fuzz::CheckRecords(host.records);

  if (!(choice & 0x80)) {
    // Where the reads end changes nothing: the deframer alone over all of it hands over as many frames.
    KissStreamDeframer whole;
    FrameCount count;
    whole.Feed(stream, count);
    Expect(count.frames == counts.stream.frames, "the same frames, read in pieces");
  }
  return 0;
}
