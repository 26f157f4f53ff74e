#include "cli/audio_reception.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "archive/archive_time.h"
#include "audio/direwolf_modem.h"
#include "audio/recording_feed.h"
#include "base/program.h"
#include "cli/live_reception.h"
#include "cli/stop_signals.h"

namespace kvt::cli {
namespace {

// How long Dire Wolf may take to open its KISS port.
constexpr auto kStartTime = std::chrono::seconds(15);

void Say(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kDecoderProgramName.data(), text.c_str()); }

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads Dire Wolf's output until its KISS port is open; else why not.
std::optional<std::string> AwaitKissPort(DirewolfModem& modem) {
  const auto giveUp = std::chrono::steady_clock::now() + kStartTime;
  while (!modem.Output().KissReady() || !modem.KissPortOpen()) {
    pollfd watched{modem.OutputFd(), POLLIN, 0};
    ::poll(&watched, 1, modem.Output().KissReady() ? 5 : 100);
    const bool open = modem.ReadOutput();
    if (modem.Output().GaveUp() || !open || !modem.Running()) {
      return "Dire Wolf stopped: " + modem.Output().LastWords();
    }
    if (StopSignal() != 0) return "stopped before Dire Wolf was ready";
    if (std::chrono::steady_clock::now() > giveUp) return "Dire Wolf did not open its KISS port: " + modem.Output().LastWords();
  }
  return std::nullopt;
}

// A recording: fed to Dire Wolf once the reception has its KISS port; done
// when Dire Wolf read it all, handed every frame over and ended.
class RecordingModem : public OwnModem {
 public:
  RecordingModem(DirewolfModem& direwolf, RecordingFeed& feed, std::int64_t startMs)
      : direwolf_(direwolf), feed_(feed), startMs_(startMs) {}

  bool Watch(std::vector<pollfd>& fds, bool connected) override {
    fds.push_back({direwolf_.OutputFd(), POLLIN, 0});
    // Fed only once the frames can come through; then as fast as Dire Wolf goes.
    return connected && !feed_.Done();
  }
  void Step(std::span<const pollfd> /*fds*/, bool connected) override {
    direwolf_.ReadOutput();
    if (connected) feed_.Step();
  }
  std::int64_t NowMs() override { return startMs_ + feed_.PositionMs(); }
  bool Ending() override { return feed_.Done(); }
  bool Finished(bool connected) override {
    return feed_.Done() && !direwolf_.Running() && !connected && !direwolf_.ReadOutput();
  }
  std::optional<std::string> Failure() override {
    if (told_) return std::nullopt;
    if (auto sox = feed_.SoxFailure()) {
      told_ = true;
      return "cannot read the recording: " + *sox;
    }
    if (!feed_.Done() && !direwolf_.Running()) {
      told_ = true;
      return "Dire Wolf stopped before the end of the recording: " + direwolf_.Output().LastWords();
    }
    return std::nullopt;
  }
  std::vector<std::string> TakeNews() override { return {}; }

 private:
  DirewolfModem& direwolf_;
  RecordingFeed& feed_;
  std::int64_t startMs_;
  bool told_ = false;
};

int ReceiveRecording(CommandLine::Live live, const RunSettings& settings, OutputStream& out) {
  const std::string& path = *live.audio;
  const std::optional<std::int64_t> start = live.startMs ? live.startMs : SatnogsRecordingStart(path);
  if (!start) {
    Say(path + ": the recording's start is not known: give it with --start YYYY-MM-DDTHH:MM:SS (UTC)");
    return 2;
  }
  DirewolfSetup setup;
  setup.baud = live.baud;
  setup.sampleRate = kRecordingRate;
  DirewolfModem direwolf(setup);
  if (!direwolf.Error().empty()) {
    Say(direwolf.Error());
    return 2;
  }
  if (auto problem = AwaitKissPort(direwolf)) {
    Say(*problem);
    return 2;
  }
  UniqueFd audio(::dup(direwolf.AudioFd()));
  direwolf.EndAudio();  // the feed holds Dire Wolf's input from now on
  RecordingFeed feed(path, std::move(audio), direwolf.Pid());
  if (!feed.Error().empty()) {
    Say(feed.Error());
    return 2;
  }
  live.host = "127.0.0.1";
  live.port = std::to_string(direwolf.KissPort());
  RecordingModem modem(direwolf, feed, *start);
  return ReceiveLive(live, settings, out, &modem);
}

}  // namespace

std::optional<std::int64_t> SatnogsRecordingStart(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  // satnogs_ID_YYYY-MM-DDTHH-MM-SS.ogg
  constexpr std::string_view kPrefix = "satnogs_";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const auto underscore = name.find('_', kPrefix.size());
  if (underscore == std::string_view::npos || underscore == kPrefix.size()) return std::nullopt;
  for (std::size_t i = kPrefix.size(); i < underscore; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  }
  std::string time(name.substr(underscore + 1, 19));
  if (time.size() != 19 || time[13] != '-' || time[16] != '-') return std::nullopt;
  time[13] = time[16] = ':';
  return ParseTimeArgument(time);
}

int ReceiveAudio(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out) {
  if (IsRegularFile(*live.audio)) return ReceiveRecording(live, settings, out);
  Say("sound cards are not received yet");
  return 2;
}

int ListAudioDevices(OutputStream& /*out*/) {
  Say("listing sound cards is not done yet");
  return 2;
}

}  // namespace kvt::cli
