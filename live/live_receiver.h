#pragma once
// Live reception: the connection to the modem, its KISS stream, and the
// session that records and decodes what it hands over. The command line and
// the window both run it, each in its own event loop (see KissClient).
//
// Data frames (command 0) of every KISS port, or of one, are taken. A
// timestamp frame (command 9 and eight bytes of milliseconds, as gr-satellites
// sends before each frame) gives the reception time of the data frame right
// after it; without one a frame is timed as it arrives. Other commands and
// noise are ignored; frames cut by a lost connection are dropped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "live/kiss_client.h"
#include "live/kiss_stream.h"
#include "live/live_session.h"

namespace kvt {

// What the receiver tells its program, besides the records its load hands over.
class ReceiverListener {
 public:
  virtual ~ReceiverListener() = default;
  virtual void Connected(const std::string& /*host*/, const std::string& /*port*/) {}
  virtual void Lost(const std::string& /*why*/, std::chrono::seconds /*retryIn*/) {}
  // A telemetry frame of the satellite was received and is in the log.
  virtual void TelemetryReceived(std::int64_t /*receivedMs*/, std::span<const std::uint8_t> /*ax25*/) {}
  // The log could not be written, or its load stopped: reception stops.
  virtual void RecordingFailed(const IoFailure& /*failure*/) {}
  // News the user should hear once, in our words ("frame of 600 bytes from
  // localhost not recorded: longer than a log frame can hold").
  virtual void Notice(const std::string& /*text*/) {}
};

struct ReceiverCounts {
  std::uint64_t frames = 0;     // data frames taken
  std::uint64_t telemetry = 0;  // of them, the satellite's telemetry frames
  std::uint64_t notRecorded = 0;  // of them, those longer than a log frame can hold
  StreamCounts stream;          // dropped frames among others
};

// The connection's bytes come through LinkListener, which is public so that a
// fuzzer can hand bytes over as a connection would.
class LiveReceiver : public LinkListener, private KissFrameSink {
 public:
  // `kissPort`: only data frames of this KISS port (0..15), or of all.
  LiveReceiver(std::string host, std::string port, std::optional<int> kissPort, LiveSession& session,
               ReceiverListener& listener);

  void Start() { client_.Start(); }
  KissClient& Client() { return client_; }
  ReceiverCounts Counts() const;
  bool Failed() const { return failed_; }

  // The clock that times frames without a modem timestamp (tests set their own).
  std::function<std::int64_t()> now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };

 private:
  void OnConnected() override;
  void OnBytes(std::span<const std::uint8_t> bytes) override;
  void OnLost(const std::string& why, std::chrono::seconds retryIn) override;
  void OnKissFrame(std::uint8_t command, std::span<const std::uint8_t> data) override;

  KissClient client_;
  KissStreamDeframer stream_;
  std::optional<int> kissPort_;
  LiveSession& session_;
  ReceiverListener& listener_;
  std::optional<std::int64_t> modemTime_;  // for the next data frame
  struct Telemetry {
    std::int64_t receivedMs;
    std::vector<std::uint8_t> ax25;
  };
  std::vector<Telemetry> received_;  // told once they are in the log
  ReceiverCounts counts_;
  bool failed_ = false;
};

}  // namespace kvt
