/*
 * Runs one live reception by wiring a log session, a modem receiver, an optional frame sharer and
 * the added sinks behind one engine. Relay is the session's load host: every call goes on to the
 * program's host, and once Start has flagged it, each decoded record also goes to the listener and
 * every sink. ReceiverEvents turns the receiver's events into listener calls and hands each
 * telemetry frame to the sharer and the sinks. Close runs once: the session ends, then the sinks,
 * then their news and Stopped are told.
 */
#include "station/reception_engine.h"

#include <stdexcept>

#include "live/live_receiver.h"
#include "live/live_session.h"
#include "share/frame_sharer.h"
#include "share/share_queue.h"

namespace kvt {

// The load's host as the engine sees it: every call goes on to the
// program's host; once the reception has started, the records decoded are
// this reception's and go to the listener and the sinks too.
class ReceptionEngine::Relay : public LoadHost {
 public:
  // Holds the engine's sinks vector by reference, so sinks added after construction are reached
  // too.
  Relay(LoadHost& host, ReceptionListener& listener, std::vector<std::unique_ptr<ReceptionSink>>& sinks)
      : host_(host), listener_(listener), sinks_(sinks) {}

  // Until this is called, records decoded while Open reads the log's earlier passes go to the host
  // only.
  void ReceivedFromNowOn() { receiving_ = true; }

  bool ReportSwitchOn() override { return host_.ReportSwitchOn(); }
  std::string_view Comment() override { return host_.Comment(); }
  std::vector<std::string> FilesRead() override { return host_.FilesRead(); }
  std::string DecimalMark() override { return host_.DecimalMark(); }
  void LoadStarted() override { host_.LoadStarted(); }
  void ShowRoute(std::string_view route) override { host_.ShowRoute(route); }
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> givenMs) override {
    host_.RecordDecoded(slot, payload, timestamp, givenMs);
    // The host always gets the record; the listener and sinks only get records of this reception.
    if (!receiving_) return;
    listener_.RecordReceived(slot, payload, timestamp);
    if (sinks_.empty()) return;
    // A time the load gives wins; otherwise the timestamp text is read once here for all sinks,
    // and stays empty when it cannot be read.
    const std::optional<std::int64_t> timeMs = givenMs ? givenMs : times_.Read(timestamp);
    for (const auto& sink : sinks_) sink->RecordReceived(slot, payload, timeMs);
  }
  bool YieldDue() override { return host_.YieldDue(); }
  LoadControl Yield() override { return host_.Yield(); }
  void LoadEnded(const LoadSummary& summary) override { host_.LoadEnded(summary); }
  void IoFailed(const IoFailure& failure) override { host_.IoFailed(failure); }
  void ReportsRefused(ReportRefusal refusal, const std::string& path) override {
    host_.ReportsRefused(refusal, path);
  }

 private:
  LoadHost& host_;
  ReceptionListener& listener_;
  std::vector<std::unique_ptr<ReceptionSink>>& sinks_;
  ReceptionTimeReader times_;  // the timestamp text read once for all sinks
  bool receiving_ = false;
};

// The receiver's events: told to the listener; telemetry frames in the log
// go to the sharing and the sinks.
class ReceptionEngine::ReceiverEvents : public ReceiverListener {
 public:
  explicit ReceiverEvents(ReceptionEngine& engine) : engine_(engine) {}

  void Connected(const std::string& host, const std::string& port) override {
    engine_.listener_.Connected(host, port);
  }
  void Lost(const std::string& why, std::chrono::seconds retryIn) override { engine_.listener_.Lost(why, retryIn); }
  // The sharer's frame owns a copy of the bytes in a vector; the sinks get only the span.
  void TelemetryReceived(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) override {
    if (engine_.sharer_) {
      engine_.sharer_->Submit(SharedFrame{receivedMs, std::vector<std::uint8_t>(ax25.begin(), ax25.end())});
    }
    for (const auto& sink : engine_.sinks_) sink->FrameReceived(receivedMs, ax25);
  }
  void RecordingFailed(const IoFailure& failure) override { engine_.listener_.RecordingFailed(failure); }
  void Notice(const std::string& text) override { engine_.listener_.Notice(text); }

 private:
  ReceptionEngine& engine_;
};

// The members are declared in this order, so the relay and events exist before the session and
// receiver that are built on them.
ReceptionEngine::ReceptionEngine(LogFramer& framer, LoadHost& host, ModemChoice modem, ReceptionListener& listener)
    : relay_(std::make_unique<Relay>(host, listener, sinks_)),
      events_(std::make_unique<ReceiverEvents>(*this)),
      session_(std::make_unique<LiveSession>(framer, *relay_)),
      receiver_(std::make_unique<LiveReceiver>(std::move(modem.host), std::move(modem.port), modem.kissPort,
                                               *session_, *events_)),
      listener_(listener) {}

ReceptionEngine::~ReceptionEngine() {
  // The session alone is closed here: sinks are not closed, no news is told and the listener hears
  // no Stopped.
  if (!closed_) session_->Close();
}

std::optional<std::string> ReceptionEngine::ShareWith(const ShareSettings& settings) {
  // The same settings with a sharer already running change nothing; with no sharer they go on and
  // may start one.
  if (sharer_ && settings == sharing_) return std::nullopt;
  sharing_ = settings;
  sharer_.reset();  // a post under way ends; its frame stays in the queue
  // Disabled or not Ready settings leave sharing off without a message.
  if (!settings.enabled || !settings.Ready()) return std::nullopt;
  try {
    sharer_ = std::make_unique<FrameSharer>(
        settings, shareQueueFolder_.empty() ? DefaultShareQueueFolder() : shareQueueFolder_);
  } catch (const std::exception& failure) {
    // The constructor's failure text is the answer; sharer_ stays null, so nothing is shared and
    // Counts gives no shared counts.
    return failure.what();
  }
  return std::nullopt;
}

void ReceptionEngine::AddSink(std::unique_ptr<ReceptionSink> sink) { sinks_.push_back(std::move(sink)); }

std::optional<std::string> ReceptionEngine::Open(const std::string& logPath) { return session_->Open(logPath); }

bool ReceptionEngine::Interrupted() const { return session_->Interrupted(); }

std::vector<std::string> ReceptionEngine::TakeNotes() { return session_->TakeNotes(); }

void ReceptionEngine::Start() {
  // The relay is switched before the receiver connects, so no record of this reception is kept
  // from the listener and sinks.
  relay_->ReceivedFromNowOn();
  receiver_->Start();
}

int ReceptionEngine::Fd() const { return receiver_->Client().Fd(); }
short ReceptionEngine::Events() const { return receiver_->Client().Events(); }
Clock::time_point ReceptionEngine::Deadline() const { return receiver_->Client().Deadline(); }

void ReceptionEngine::Step(short revents, Clock::time_point now) {
  receiver_->Client().Step(revents, now);
  // Each sink is stepped after every client step with the same time, which lets it write in
  // batches.
  for (const auto& sink : sinks_) sink->Stepped(now);
}

LinkState ReceptionEngine::Link() const { return receiver_->Client().State(); }

ReceptionCounts ReceptionEngine::Counts() const {
  const ReceiverCounts received = receiver_->Counts();
  ReceptionCounts counts;
  counts.frames = received.frames;
  counts.telemetry = received.telemetry;
  counts.notRecorded = received.notRecorded;
  // Oversized, malformed and cut stream frames are counted together as dropped.
  counts.dropped = received.stream.oversized + received.stream.malformed + received.stream.cut;
  if (sharer_) counts.shared = sharer_->Counts();
  return counts;
}

bool ReceptionEngine::Failed() const { return receiver_->Failed(); }

bool ReceptionEngine::Running() const { return session_->Running(); }

void ReceptionEngine::TellNews() {
  if (sharer_) {
    for (const std::string& message : sharer_->TakeMessages()) listener_.SharingNews(message);
  }
  for (const auto& sink : sinks_) {
    for (const std::string& message : sink->TakeNews()) listener_.SinkNews(sink->Name(), message);
  }
}

void ReceptionEngine::Close() {
  // Set before the work, so a second Close and the destructor do nothing more.
  if (closed_) return;
  closed_ = true;
  const LoadSummary& summary = session_->Close();
  // Sinks close after the session has ended; an archive sink makes its last try and tells its
  // result in Close, so TellNews then passes on its final news before Stopped.
  for (const auto& sink : sinks_) sink->Close();
  TellNews();
  // Counts is read after the sinks and sharing have been told, so these are the final numbers.
  listener_.Stopped(Counts(), summary);
}

// Replaces the receiver's clock for frames that carry no modem timestamp.
void ReceptionEngine::SetWallClock(std::function<std::int64_t()> now) { receiver_->now = std::move(now); }

}  // namespace kvt
