#pragma once
// A station's reception from a modem, as both programs run it: the
// connection and its KISS stream (LiveReceiver), the log it records into and
// decodes (LiveSession), the sharing of telemetry frames with a database
// (FrameSharer), and the sinks a program adds (an archive, a time-series
// database). The engine wires them once and reports what happens through a
// ReceptionListener; the programs keep only their event loop and their view.
//
// It never blocks: the program's loop (poll on the command line, notifiers
// in the window) watches Fd() for Events() and calls Step() when the
// descriptor is ready or Deadline() has come, as for a KissClient.
//
// The order of a reception:
//   ReceptionEngine engine(framer, host, modem, listener);
//   engine.ShareWith(settings);      // when frames are shared
//   engine.AddSink(...);             // any number
//   engine.Open(logPath);            // reads what the log holds already
//   engine.Start();                  // connects; records come
//   ... Step() in the loop, TellNews() when the program shows news ...
//   engine.Close();                  // the log ends at a frame boundary

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_failure.h"
#include "decoder/log_framer.h"
#include "decoder/telemetry_record.h"
#include "live/kiss_client.h"
#include "load/load_host.h"
#include "load/load_summary.h"
#include "share/share_counts.h"
#include "share/share_settings.h"

namespace kvt {

class FrameSharer;
class LiveReceiver;
class LiveSession;

// The modem and which of its frames are taken.
struct ModemChoice {
  std::string host;
  std::string port;
  std::optional<int> kissPort;  // only data frames of this KISS port (0..15), or of all
};

struct ReceptionCounts {
  std::uint64_t frames = 0;       // data frames taken
  std::uint64_t telemetry = 0;    // of them, the satellite's telemetry frames
  std::uint64_t notRecorded = 0;  // of them, those longer than a log frame can hold
  std::uint64_t dropped = 0;      // too long, badly escaped or cut by a lost connection
  std::optional<ShareCounts> shared;  // while frames are shared
};

// What the engine tells its program. Every call has a do-nothing default.
class ReceptionListener {
 public:
  virtual ~ReceptionListener() = default;
  virtual void Connected(const std::string& /*host*/, const std::string& /*port*/) {}
  // Refused or lost; the next try comes after `retryIn`.
  virtual void Lost(const std::string& /*why*/, std::chrono::seconds /*retryIn*/) {}
  // A record of this reception (not of the log's earlier passes), decoded
  // into `slot`; the view lives until the call returns.
  virtual void RecordReceived(int /*slot*/, const Payload& /*payload*/, std::string_view /*timestamp*/) {}
  // News the user should hear once, in our words.
  virtual void Notice(const std::string& /*text*/) {}
  // The log could not be written, or its load stopped: reception stops.
  virtual void RecordingFailed(const IoFailure& /*failure*/) {}
  // What became of shared frames, or why none are shared; each message once.
  virtual void SharingNews(const std::string& /*text*/) {}
  // A sink's news ("influx", "queue folder full"); each message once.
  virtual void SinkNews(std::string_view /*sink*/, const std::string& /*text*/) {}
  // Close() ended the reception.
  virtual void Stopped(const ReceptionCounts& /*counts*/, const LoadSummary& /*summary*/) {}
};

// Where received frames and records go besides the log: one class per
// destination, added with ReceptionEngine::AddSink. Every call has a
// do-nothing default.
class ReceptionSink {
 public:
  virtual ~ReceptionSink() = default;
  // The name its news go under.
  virtual std::string_view Name() const = 0;
  // A telemetry frame of the satellite, received and in the log.
  virtual void FrameReceived(std::int64_t /*receivedMs*/, std::span<const std::uint8_t> /*ax25*/) {}
  // A record of this reception, decoded into `slot`, with the time the log
  // gives it (none when the log's timestamp cannot be read).
  virtual void RecordReceived(int /*slot*/, const Payload& /*payload*/, std::optional<std::int64_t> /*timeMs*/) {}
  // After every step of the connection (to write in batches, say once a second).
  virtual void Stepped(Clock::time_point /*now*/) {}
  // The reception ends: what waits is written or kept for the next start.
  virtual void Close() {}
  // What happened since the last call, for the user, oldest first.
  virtual std::vector<std::string> TakeNews() { return {}; }
};

class ReceptionEngine {
 public:
  // `host` answers the load as for a load (report switch, comment, yields),
  // for the log's earlier passes and for the frames received.
  ReceptionEngine(LogFramer& framer, LoadHost& host, ModemChoice modem, ReceptionListener& listener);
  // Closes the reception if Close() has not.
  ~ReceptionEngine();
  ReceptionEngine(const ReceptionEngine&) = delete;
  ReceptionEngine& operator=(const ReceptionEngine&) = delete;

  // Shares telemetry frames from now on as `settings` say (none unless they
  // are enabled and Ready()); the same settings again keep the sharing as it
  // is. Why the sharing could not start (its queue folder), in our words.
  std::optional<std::string> ShareWith(const ShareSettings& settings);
  // Where the sharing keeps its queue (the user's default folder unless set).
  void SetShareQueueFolder(std::string folder) { shareQueueFolder_ = std::move(folder); }
  // Received frames and records go to `sink` too, from Start() on.
  void AddSink(std::unique_ptr<ReceptionSink> sink);

  // Opens the log (an empty path records nothing) and reads what it holds
  // through the load. The problem in our words when it cannot be used.
  std::optional<std::string> Open(const std::string& logPath);
  // The host stopped the reading of what the log held: nothing may be received.
  bool Interrupted() const;
  // What Open did to the log that the user should know; each note once.
  std::vector<std::string> TakeNotes();

  // Begins the first connection; records from now on are this reception's.
  void Start();

  // The loop's surface (see KissClient).
  int Fd() const;
  short Events() const;
  Clock::time_point Deadline() const;
  void Step(short revents, Clock::time_point now);

  LinkState Link() const;
  ReceptionCounts Counts() const;
  // The log could not be written: the reception cannot go on.
  bool Failed() const;
  // The load still decodes what comes.
  bool Running() const;

  // Tells the sharing's and the sinks' news since the last call to the listener.
  void TellNews();

  // Ends the load (the log and its reports end at a frame boundary), closes
  // the sinks, tells their last news, then Stopped. Once; later calls do nothing.
  void Close();

  // The clock that times frames without a modem timestamp (tests set their own).
  void SetWallClock(std::function<std::int64_t()> now);

 private:
  class Relay;
  class ReceiverEvents;

  std::unique_ptr<Relay> relay_;  // the load's host, seen through the engine
  std::unique_ptr<ReceiverEvents> events_;  // the receiver's listener
  std::unique_ptr<LiveSession> session_;
  std::unique_ptr<LiveReceiver> receiver_;
  ReceptionListener& listener_;
  ShareSettings sharing_;
  std::string shareQueueFolder_;
  std::unique_ptr<FrameSharer> sharer_;
  std::vector<std::unique_ptr<ReceptionSink>> sinks_;
  bool closed_ = false;
};

}  // namespace kvt
