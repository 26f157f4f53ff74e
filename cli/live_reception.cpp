#include "cli/live_reception.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "base/utc_time.h"
#include "base/number_format.h"
#include "base/program.h"
#include "cli/json_records.h"
#include "cli/stop_signals.h"
#include "decoder/channels.h"
#include "decoder/station_log.h"
#include "cli/live_influx.h"
#include "live/host_port.h"
#include "station/archive_sink.h"
#include "station/influx_sink.h"
#include "station/reception_engine.h"

namespace kvt::cli {

void Say(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kDecoderProgramName.data(), text.c_str()); }

namespace {

// How long the loop may sleep before it looks at the stop signals again.
constexpr std::chrono::milliseconds kLongestSleep{200};

// The record line of the human-readable output: time, EDAC and the seven values with units.
std::string RecordLine(const Payload& payload, std::string_view timestamp, const std::string& decimalMark) {
  const TelemetryRecord record = FillRecord(payload, timestamp);
  std::string line = timestamp.empty() ? std::string("no timestamp") : std::string(TimestampDateTime(timestamp));
  line += "  EDAC " + std::to_string(record.edac);
  for (int c = 0; c < kChannelCount; ++c) {
    line += "  " + FormatTwoDecimals(record.values[c], decimalMark) + " " + std::string(Channels[c].Unit);
  }
  return line + "\n";
}

// The load's host: the options stand in for the window's switch and comment.
class LiveHost : public LoadHost {
 public:
  explicit LiveHost(const RunSettings& settings) : settings_(settings) {}

  // From now on the records are this reception's.
  void StartReceiving() { receiving_ = true; }

  bool ReportSwitchOn() override { return settings_.writeReports; }
  std::string_view Comment() override { return settings_.comment; }
  std::string DecimalMark() override { return settings_.decimalMark; }
  // A stop signal ends the reading of the log's earlier passes at once; once
  // frames come, the receive loop stops between two batches, so the reports
  // always hold every frame the log holds.
  bool YieldDue() override { return !receiving_ && StopSignal() != 0; }
  LoadControl Yield() override { return LoadControl::Stop; }
  void IoFailed(const IoFailure& failure) override { PrintError(failure.path, failure.systemText); }
  void ReportsRefused(ReportRefusal refusal, const std::string& path) override {
    if (refusal != ReportRefusal::None) Say("no report files written: " + RefusalText(refusal, path));
  }

 private:
  const RunSettings& settings_;
  bool receiving_ = false;
};

// What the reception tells: records on standard output as they come, the rest on standard error.
class LivePrinter : public ReceptionListener {
 public:
  // `lossOnce`: a service's pass says a lost connection once until it connects again.
  LivePrinter(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out, OwnModem* modem,
              bool lossOnce)
      : live_(live), settings_(settings), out_(out), modem_(modem), lossOnce_(lossOnce) {}

  void Connected(const std::string& host, const std::string& port) override {
    lossSaid_ = false;
    Say("connected to " + ModemAddressText(host, port));
  }
  void Lost(const std::string& why, std::chrono::seconds retryIn) override {
    if (modem_ != nullptr && modem_->Ending()) return;  // the modem's own end, not a loss
    if (lossOnce_) {
      if (!lossSaid_) Say("no connection (" + why + "); trying again until the pass is over");
      lossSaid_ = true;
      return;
    }
    Say("no connection (" + why + "); retrying in " + std::to_string(retryIn.count()) + " s");
  }
  void RecordReceived(int slot, const Payload& payload, std::string_view timestamp) override {
    if (settings_.json) {
      char* line = out_.Claim(JsonRecordFormatter::kMaxSize + 1);
      line = json_.Write(line, slot, payload, timestamp);
      *line++ = '\n';
      out_.Commit(line);
    } else {
      out_.Write(RecordLine(payload, timestamp, settings_.decimalMark));
    }
  }
  void RecordingFailed(const IoFailure& failure) override {
    PrintError(failure.path, failure.systemText + "; reception stopped");
  }
  void Notice(const std::string& text) override { Say(text); }
  void SharingNews(const std::string& text) override { Say("sharing: " + text); }
  void SinkNews(std::string_view sink, const std::string& text) override { Say(std::string(sink) + ": " + text); }
  void Stopped(const ReceptionCounts& counts, const LoadSummary& summary) override {
    out_.Flush();
    Say("stopped: " + std::to_string(counts.frames) + " frames received, " + std::to_string(counts.telemetry) +
        " telemetry records" +
        (counts.notRecorded > 0 ? ", " + std::to_string(counts.notRecorded) +
                                      " frames not recorded (longer than a log frame can hold)"
                                : std::string()) +
        (counts.dropped > 0 ? ", " + std::to_string(counts.dropped) +
                                  " frames dropped (too long, badly escaped or cut by a lost connection)"
                            : std::string()) +
        (live_.record.empty() ? std::string()
                              : "; " + live_.record + " holds " + std::to_string(summary.recordCount) +
                                    " telemetry records"));
  }

 private:
  const CommandLine::Live& live_;
  const RunSettings& settings_;
  OutputStream& out_;
  OwnModem* modem_;
  JsonRecordFormatter json_;
  bool lossOnce_;
  bool lossSaid_ = false;
};

// The sharing the options ask for (not enabled without --share), or an error message.
ShareSettings SharingAsked(const CommandLine::Live& live, const RunSettings& settings, std::string& error) {
  ShareSettings share;
  if (!live.shareUrl) return share;
  share.url = *live.shareUrl;
  share.noradId = live.norad.value_or(0);
  share.callsign = live.callsign.value_or(settings.comment);
  // The sharing takes the latitude and longitude of a place with its height.
  const std::string latLon = live.position.value_or("");
  const std::size_t second = latLon.find(',', latLon.find(',') + 1);
  const PositionParse position = ParsePosition(latLon.substr(0, second));
  if (!position.position) {
    error = "--position: " + position.error;
    return share;
  }
  share.latitude = position.position->latitude;
  share.longitude = position.position->longitude;
  share.enabled = true;
  if (!share.Ready()) {
    error = "--share needs an http:// or https:// URL, a NORAD number and a call sign without spaces";
  }
  return share;
}

}  // namespace

int ReceiveLive(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out, OwnModem* modem,
                const std::function<bool()>& over) {
  std::string error;
  const ShareSettings sharing = SharingAsked(live, settings, error);
  if (!error.empty()) {
    Say(error);
    return 2;
  }

  LogFramer framer;
  LiveHost host(settings);
  LivePrinter printer(live, settings, out, modem, static_cast<bool>(over));
  ReceptionEngine engine(framer, host, ModemChoice{live.host, live.port, live.kissPort}, printer);
  if (modem != nullptr) engine.SetWallClock([modem] { return modem->NowMs(); });
  if (auto problem = engine.ShareWith(sharing)) {
    Say(*problem);
    return 2;
  }
  if (std::unique_ptr<InfluxLivePusher> influx = StartInfluxPush(live, settings, error)) {
    engine.AddSink(std::make_unique<InfluxSink>(std::move(influx)));
  } else if (!error.empty()) {
    Say(error);
    return 2;
  }
  if (auto problem = engine.Open(live.record)) {
    Say(*problem);
    return 2;
  }
  for (const std::string& note : engine.TakeNotes()) Say(note);
  out.Flush();
  if (engine.Interrupted()) {
    Say("stopped while " + live.record + " was read: its reports were left as they were");
    return 128 + StopSignal();
  }
  host.StartReceiving();
  if (settings.archive) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    engine.AddSink(std::make_unique<ArchiveSink>(ArchiveSink::Setup{
        settings.archive->Path(), settings.comment,
        modem != nullptr
            ? "live " + modem->Name() + " " + IsoTime(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())
            : LiveSourceName(live.host, live.port, std::chrono::duration_cast<std::chrono::milliseconds>(now).count()),
        live.record}));
  }

  engine.Start();
  const auto isOver = [&] { return over && over(); };
  std::vector<pollfd> watched;
  bool modemEnded = false, modemFailed = false;
  while (StopSignal() == 0 && !engine.Failed() && engine.Running() && !modemEnded && !isOver()) {
    const auto now = Clock::now();
    const auto untilDeadline = engine.Deadline() == Clock::time_point::max()
                                   ? kLongestSleep
                                   : std::chrono::duration_cast<std::chrono::milliseconds>(engine.Deadline() - now);
    int timeout = static_cast<int>(std::clamp(untilDeadline, std::chrono::milliseconds{0}, kLongestSleep).count());
    watched.assign(1, pollfd{engine.Fd(), engine.Events(), 0});  // a negative descriptor is not watched
    if (modem != nullptr && modem->Watch(watched, engine.Link() == LinkState::Connected)) timeout = 0;
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0) std::fill(watched.begin(), watched.end(), pollfd{-1, 0, 0});
    engine.Step(watched[0].revents, Clock::now());
    out.Flush();  // each record as soon as it came
    engine.TellNews();
    if (modem == nullptr) continue;
    modem->Step(watched, engine.Link() == LinkState::Connected);
    for (const std::string& news : modem->TakeNews()) Say(news);
    if (const auto failure = modem->Failure()) {
      Say(*failure);
      modemEnded = modemFailed = true;
    }
    modemEnded = modemEnded || modem->Finished(engine.Link() == LinkState::Connected);
  }
  // Only a stop signal, the end of the pass or the modem's own end ends a
  // reception that went well: any other end is told, and fails.
  const bool endedWell = (StopSignal() != 0 || modemEnded || isOver()) && !engine.Failed() && !modemFailed;
  if (!endedWell && !engine.Failed() && !modemFailed) Say("reception stopped: the frames received are no longer decoded");
  engine.Close();
  return endedWell ? 0 : 2;
}

}  // namespace kvt::cli
