// The promise of live recording: a stream of frames from a modem, recorded
// into a log, decodes back offline to exactly the telemetry records the
// reception decoded, and holds every telemetry frame sent. The input is a
// list of frames: two bytes of length (up to 2,048) and a byte of kind,
// then either up to that many bytes of a frame (repeated to its length), or
// (kind bit 0) the 18 payload bytes of a telemetry frame; kind bit 1 sends a
// modem timestamp before it, the high nibble is the KISS port.

#include <cstdint>
#include <span>
#include <vector>

#include "decoder/frame_classification.h"
#include "decoder/kiss_encoding.h"
#include "fuzz/fuzz_support.h"
#include "live/live_receiver.h"
#include "load/load_log.h"

namespace {

using namespace kvt;
using fuzz::Expect;

constexpr std::int64_t kPassStart = 1206800551250;  // 2008-03-29 14:22:31.250 UTC
// RADIRO and ZVORIN as AX.25 addresses, then control and protocol.
constexpr std::uint8_t kTelemetryHeader[] = {0xA4, 0x82, 0x88, 0x92, 0xA4, 0x9E, 0x60, 0xB4, 0xAC,
                                             0x9E, 0xA4, 0x92, 0x9C, 0x61, 0x03, 0xF0};

struct Records : LoadHost {
  RecordTable records;
  bool ReportSwitchOn() override { return false; }
  void RecordDecoded(int, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    records.Append(payload, timestamp);
  }
  bool YieldDue() override { return false; }
};

struct Events : ReceiverListener {
  bool failed = false;
  void RecordingFailed(const IoFailure&) override { failed = true; }
};

// The modem's stream the input describes, and how many telemetry frames it sends.
std::vector<std::uint8_t> Stream(std::span<const std::uint8_t> input, int& telemetry) {
  std::vector<std::uint8_t> stream;
  std::int64_t time = kPassStart;
  while (input.size() >= 3) {
    const std::size_t length = ((input[0] << 8) | input[1]) % (kMaxKissFrame + 1);
    const std::uint8_t kind = input[2];
    input = input.subspan(3);
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>((kind >> 4) == 0 ? 0x00 : kind & 0xF0)};
    if (kind & 1) {
      frame.insert(frame.end(), std::begin(kTelemetryHeader), std::end(kTelemetryHeader));
      const std::size_t take = std::min<std::size_t>(kPayloadSize, input.size());
      frame.insert(frame.end(), input.begin(), input.begin() + static_cast<long>(take));
      frame.resize(1 + sizeof kTelemetryHeader + kPayloadSize);
      input = input.subspan(take);
    } else {
      // Up to `length` bytes of the input, repeated to `length`: a short input sends long frames too.
      const std::size_t take = std::min(length, input.size());
      frame.insert(frame.end(), input.begin(), input.begin() + static_cast<long>(take));
      input = input.subspan(take);
      for (std::size_t i = 0; frame.size() < length + 1; ++i) frame.push_back(take == 0 ? kind : frame[1 + i % take]);
    }
    if (kind & 2) AppendBinaryTimestampFrame(stream, time += 1000);
    AppendKissFrame(stream, frame);
    if (frame.size() <= kMaxKissFrame && IsTelemetryAx25(std::span(frame).subspan(1))) ++telemetry;
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::Workspace workspace;
  workspace.Clear();
  const std::string log = workspace.File("live.kss");
  int sent = 0;
  const std::vector<std::uint8_t> stream = Stream({data, size}, sent);

  Records live;
  {
    LogFramer framer;
    LiveSession session(framer, live);
    Expect(!session.Open(log), "a new log opens");
    Events events;
    LiveReceiver receiver("modem.invalid", "8001", std::nullopt, session, events);
    std::int64_t arrival = kPassStart + 500;
    receiver.now = [&arrival] { return arrival += 1000; };
    LinkListener& link = receiver;
    const std::size_t cut = size == 0 ? 0 : stream.size() * data[0] / 256;
    link.OnBytes(std::span(stream).first(cut));
    link.OnBytes(std::span(stream).subspan(cut));
    Expect(!events.failed && !receiver.Failed(), "the reception goes on");
    session.Close();
  }
  Expect(live.records.Count() == sent, "every telemetry frame sent is decoded");

  Records offline;
  LogFramer framer;
  const LoadSummary summary = LoadLog(framer, log, offline);
  Expect(summary.result == LoadResult::Finished, "the log decodes to its end");
  Expect(offline.records.Count() == live.records.Count(), "the log holds every record the reception decoded");
  for (int n = 1; n <= live.records.Count(); ++n) {
    Expect(offline.records.Record(n) == live.records.Record(n), "each record decodes back the same");
  }
  return 0;
}
