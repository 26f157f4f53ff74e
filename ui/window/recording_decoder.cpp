#include "ui/window/recording_decoder.h"

#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>

#include "audio/direwolf_modem.h"
#include "audio/recording_feed.h"
#include "decoder/log_framer.h"
#include "load/load_host.h"
#include "station/reception_engine.h"
#include "ui/window/kiss_client_driver.h"

namespace kvt::ui {
namespace {

// How long Dire Wolf may take to open its KISS port.
// How often the loop looks at Dire Wolf while it starts, and after the recording is in.
constexpr std::chrono::milliseconds kWaitStep{10};
constexpr std::chrono::milliseconds kProgressInterval{200};

// The frames go into the log only: its reports are written when it opens.
class LogOnlyHost : public kvt::LoadHost {
 public:
  bool ReportSwitchOn() override { return false; }
  bool YieldDue() override { return false; }
};

class FailureListener : public kvt::ReceptionListener {
 public:
  void RecordingFailed(const kvt::IoFailure& failure) override { this->failure = failure; }
  std::optional<kvt::IoFailure> failure;
};

}  // namespace

RecordingOutcome RecordingDecoder::Run(const std::function<void(const RecordingProgress&)>& progress) {
  RecordingOutcome outcome;
  kvt::DirewolfSetup setup;
  setup.baud = choice_.baud;
  setup.sampleRate = kvt::kRecordingRate;
  kvt::DirewolfModem direwolf(setup);
  if (!direwolf.Error().empty()) {
    outcome.problem = direwolf.Error();
    return outcome;
  }

  kvt::LogFramer framer;
  LogOnlyHost host;
  FailureListener listener;
  kvt::ReceptionEngine engine(framer, host, kvt::ModemChoice{"127.0.0.1", std::to_string(direwolf.KissPort()), {}},
                              listener);
  if (auto problem = engine.Open(choice_.logPath)) {
    outcome.problem = std::move(problem);
    return outcome;
  }
  std::unique_ptr<kvt::RecordingFeed> feed;  // once Dire Wolf's KISS port is open
  engine.SetWallClock([&] { return choice_.startMs + (feed ? feed->PositionMs() : 0); });
  std::unique_ptr<KissClientDriver> driver;

  QEventLoop loop;
  loop_ = &loop;
  const auto end = [&](std::string problem) {
    outcome.problem = std::move(problem);
    loop.quit();
  };
  const auto giveUp = std::chrono::steady_clock::now() + kDirewolfStartTime;
  auto nextProgress = std::chrono::steady_clock::now();
  QTimer step;
  step.setInterval(kWaitStep);
  QObject::connect(&step, &QTimer::timeout, [&] {
    const bool talking = direwolf.ReadOutput();
    const kvt::DirewolfOutput& said = direwolf.Output();
    if (!feed) {
      if (said.GaveUp() || !talking || !direwolf.Running()) return end("Dire Wolf stopped: " + said.LastWords());
      if (said.KissReady() && direwolf.KissPortOpen()) {
        kvt::UniqueFd audio(::dup(direwolf.AudioFd()));
        direwolf.EndAudio();  // the feed holds Dire Wolf's input from now on
        feed = std::make_unique<kvt::RecordingFeed>(choice_.recordingPath, std::move(audio), direwolf.Pid());
        if (!feed->Error().empty()) return end(feed->Error());
        engine.Start();
        driver = std::make_unique<KissClientDriver>(engine, [] {});
        driver->Start();
      } else if (std::chrono::steady_clock::now() > giveUp) {
        end("Dire Wolf did not open its KISS port: " + said.LastWords());
      }
      return;
    }
    const bool connected = engine.Link() == kvt::LinkState::Connected;
    // As fast as Dire Wolf goes while the frames can come through.
    if (connected && !feed->Done()) feed->Step();
    step.setInterval(connected && !feed->Done() ? std::chrono::milliseconds(0) : kWaitStep);
    if (listener.failure || !engine.Running()) return loop.quit();
    if (auto sox = feed->SoxFailure()) return end("cannot read the recording: " + *sox);
    if (!feed->Done() && !direwolf.Running()) {
      return end("Dire Wolf stopped before the end of the recording: " + said.LastWords());
    }
    const auto now = std::chrono::steady_clock::now();
    if (progress && now >= nextProgress) {
      nextProgress = now + kProgressInterval;
      const kvt::ReceptionCounts counts = engine.Counts();
      progress({feed->PositionMs(), counts.frames, counts.telemetry});
    }
    // Done once Dire Wolf read it all, handed every frame over and ended.
    if (feed->Done() && !direwolf.Running() && !connected && !talking) loop.quit();
  });
  step.start();
  if (!stopped_) loop.exec();
  loop_ = nullptr;
  step.stop();

  driver.reset();  // no more steps: the log ends at a frame boundary
  const kvt::ReceptionCounts counts = engine.Counts();
  outcome.done = {feed ? feed->PositionMs() : 0, counts.frames, counts.telemetry};
  engine.Close();
  outcome.stopped = stopped_;
  outcome.logFailure = listener.failure;
  return outcome;
}

void RecordingDecoder::Stop() {
  stopped_ = true;
  if (loop_) loop_->quit();
}

}  // namespace kvt::ui
