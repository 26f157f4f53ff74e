#include "cli/live_reception.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "archive/archive_writer.h"
#include "base/number_format.h"
#include "base/program.h"
#include "cli/json_records.h"
#include "cli/live_influx.h"
#include "cli/stop_signals.h"
#include "decoder/channels.h"
#include "live/host_port.h"
#include "live/live_receiver.h"
#include "share/frame_sharer.h"

namespace kvt::cli {
namespace {

// How long the loop may sleep before it looks at the stop signals again.
constexpr std::chrono::milliseconds kLongestSleep{200};

void Say(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kDecoderProgramName.data(), text.c_str()); }

// The record line of the human-readable output: time, EDAC and the seven values with units.
std::string RecordLine(const Payload& payload, std::string_view timestamp, const std::string& decimalMark) {
  const TelemetryRecord record = FillRecord(payload, timestamp);
  std::string line = timestamp.size() > 5 ? std::string(timestamp.substr(5)) : std::string("no timestamp");
  line += "  EDAC " + std::to_string(record.Edac);
  for (int c = 0; c < kChannelCount; ++c) {
    line += "  " + FormatTwoDecimals(record.Values[c], decimalMark) + " " + std::string(Channels[c].Unit);
  }
  return line + "\n";
}

// The pass's host: the options stand in for the window's switch and comment;
// records that arrive go out at once, those of the log's earlier passes not.
class LiveHost : public LoadHost {
 public:
  LiveHost(const RunSettings& settings, OutputStream& out) : settings_(settings), out_(out) {}

  // From now on the records are this reception's.
  void StartPrinting() { printing_ = true; }

  // --archive: this reception's records go into the archive, committed about once a second.
  void ArchiveInto(ArchiveStore& store, const std::string& source) { archive_.emplace(store, settings_.comment, source); }
  void CommitArchive(bool now) {
    if (!archive_ || !archive_->Pending()) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - lastCommit_ < std::chrono::seconds(1)) return;
    lastCommit_ = time;
    TellArchiveFailure(archive_->Commit());
  }

  bool ReportSwitchOn() override { return settings_.writeReports; }
  std::string_view Comment() override { return settings_.comment; }
  std::string DecimalMark() override { return settings_.decimalMark; }
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp) override {
    if (!printing_) return;
    if (archive_) TellArchiveFailure(archive_->Record(slot, payload, timestamp));
    if (settings_.json) {
      char* line = out_.Claim(JsonRecordFormatter::kMaxSize + 1);
      line = json_.Write(line, slot, payload, timestamp);
      *line++ = '\n';
      out_.Commit(line);
    } else {
      out_.Write(RecordLine(payload, timestamp, settings_.decimalMark));
    }
  }
  // A stop signal ends the reading of the log's earlier passes at once; once
  // frames come, the receive loop stops between two batches, so the reports
  // always hold every frame the log holds.
  bool YieldDue() override { return !printing_ && StopSignal() != 0; }
  PassControl Yield() override { return PassControl::Stop; }
  void IoFailed(const IoFailure& failure) override { PrintError(failure.path, failure.systemText); }
  void ReportsRefused(ReportRefusal refusal, const std::string& path) override {
    if (refusal != ReportRefusal::None) Say("no report files written: " + RefusalText(refusal, path));
  }

 private:
  // Each failure once, until the archive takes records again.
  void TellArchiveFailure(const std::string& failure) {
    if (!failure.empty() && failure != archiveFailure_) Say("archive: " + failure);
    archiveFailure_ = failure;
  }

  const RunSettings& settings_;
  OutputStream& out_;
  JsonRecordFormatter json_;
  bool printing_ = false;
  std::optional<ArchiveWriter> archive_;
  std::string archiveFailure_;
  std::chrono::steady_clock::time_point lastCommit_{};
};

// The connection's events and the frames to share.
class LiveEvents : public ReceiverListener {
 public:
  LiveEvents(FrameSharer* sharer, InfluxLivePusher* influx) : sharer_(sharer), influx_(influx) {}

  void Connected(const std::string& host, const std::string& port) override {
    Say("connected to " + ModemAddressText(host, port));
  }
  void Lost(const std::string& why, std::chrono::seconds retryIn) override {
    Say("no connection (" + why + "); retrying in " + std::to_string(retryIn.count()) + " s");
  }
  void TelemetryReceived(std::int64_t receivedMs, std::span<const std::uint8_t> ax25) override {
    if (sharer_) sharer_->Submit(SharedFrame{receivedMs, std::vector<std::uint8_t>(ax25.begin(), ax25.end())});
    if (influx_) influx_->Submit(receivedMs, ax25);
  }
  void RecordingFailed(const IoFailure& failure) override {
    PrintError(failure.path, failure.systemText + "; reception stopped");
  }
  void Notice(const std::string& text) override { Say(text); }

 private:
  FrameSharer* sharer_;
  InfluxLivePusher* influx_;
};

// The sharing the options ask for, or an error message.
std::unique_ptr<FrameSharer> StartSharing(const CommandLine::Live& live, const RunSettings& settings,
                                          std::string& error) {
  if (!live.shareUrl) return nullptr;
  ShareSettings share;
  share.url = *live.shareUrl;
  share.noradId = live.norad.value_or(0);
  share.callsign = live.callsign.value_or(settings.comment);
  const PositionParse position = ParsePosition(live.position.value_or(""));
  if (!position.position) {
    error = "--position: " + position.error;
    return nullptr;
  }
  share.latitude = position.position->latitude;
  share.longitude = position.position->longitude;
  share.enabled = true;
  if (!share.Ready()) {
    error = "--share needs an http:// or https:// URL, a NORAD number and a call sign without spaces";
    return nullptr;
  }
  try {
    return std::make_unique<FrameSharer>(share, DefaultShareQueueFolder());
  } catch (const std::exception& failure) {
    error = failure.what();
    return nullptr;
  }
}

void TellSharing(FrameSharer* sharer) {
  if (!sharer) return;
  for (const std::string& message : sharer->TakeMessages()) Say("sharing: " + message);
}

}  // namespace

int ReceiveLive(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out) {
  std::string error;
  std::unique_ptr<FrameSharer> sharer = StartSharing(live, settings, error);
  std::unique_ptr<InfluxLivePusher> influx = error.empty() ? StartInfluxPush(live, settings, error) : nullptr;
  if (!error.empty()) {
    Say(error);
    return 2;
  }

  LogFramer framer;
  LiveHost host(settings, out);
  LiveSession session(framer, host);
  if (auto problem = session.Open(live.record)) {
    Say(*problem);
    return 2;
  }
  for (const std::string& note : session.TakeNotes()) Say(note);
  out.Flush();
  if (session.Interrupted()) {
    session.Close();
    Say("stopped while " + live.record + " was read: its reports were left as they were");
    return 128 + StopSignal();
  }
  host.StartPrinting();
  if (settings.archive) host.ArchiveInto(*settings.archive, "live " + live.host + ":" + live.port);

  LiveEvents events(sharer.get(), influx.get());
  LiveReceiver receiver(live.host, live.port, live.kissPort, session, events);
  receiver.Start();
  while (StopSignal() == 0 && !receiver.Failed() && session.Running()) {
    KissClient& client = receiver.Client();
    const auto now = Clock::now();
    const auto untilDeadline = client.Deadline() == Clock::time_point::max()
                                   ? kLongestSleep
                                   : std::chrono::duration_cast<std::chrono::milliseconds>(client.Deadline() - now);
    pollfd watched{client.Fd(), client.Events(), 0};
    const int timeout = static_cast<int>(std::clamp(untilDeadline, std::chrono::milliseconds{0}, kLongestSleep).count());
    const int ready = ::poll(&watched, client.Fd() >= 0 ? 1 : 0, timeout);
    client.Step(ready > 0 ? watched.revents : 0, Clock::now());
    out.Flush();  // each record as soon as it came
    TellSharing(sharer.get());
    TellInfluxPush(influx.get());
    host.CommitArchive(false);
  }
  // Only a stop signal ends a reception that went well: any other end is told, and fails.
  const bool endedBySignal = StopSignal() != 0 && !receiver.Failed();
  if (!endedBySignal && !receiver.Failed()) Say("reception stopped: the frames received are no longer decoded");
  const LoadSummary& summary = session.Close();
  host.CommitArchive(true);
  out.Flush();
  TellSharing(sharer.get());
  StopInfluxPush(influx.get());
  const ReceiverCounts counts = receiver.Counts();
  Say("stopped: " + std::to_string(counts.frames) + " frames received, " + std::to_string(counts.telemetry) +
      " telemetry records" +
      (counts.notRecorded > 0 ? ", " + std::to_string(counts.notRecorded) +
                                    " frames not recorded (longer than a log frame can hold)"
                              : std::string()) +
      (counts.stream.oversized + counts.stream.malformed + counts.stream.cut > 0
           ? ", " + std::to_string(counts.stream.oversized + counts.stream.malformed + counts.stream.cut) +
                 " frames dropped (too long, badly escaped or cut by a lost connection)"
           : std::string()) +
      (live.record.empty() ? std::string() : "; " + live.record + " holds " + std::to_string(summary.recordCount) +
                                                 " telemetry records"));
  return endedBySignal ? 0 : 2;
}

}  // namespace kvt::cli
