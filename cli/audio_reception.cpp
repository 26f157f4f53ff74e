#include "cli/audio_reception.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "base/utc_time.h"
#include "audio/direwolf_keeper.h"
#include "audio/direwolf_modem.h"
#include "audio/recording_feed.h"
#include "audio/recording_start.h"
#include "audio/sound_cards.h"
#include "base/program.h"
#include "cli/live_reception.h"
#include "cli/stop_signals.h"

namespace kvt::cli {
namespace {

// How long Dire Wolf may take to open its KISS port.

bool IsRegularFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts as a recording; a missing path
  // or a device node gives false and is taken as a sound card name.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads Dire Wolf's output until its KISS port is open; else why not.
std::optional<std::string> AwaitKissPort(DirewolfModem& modem) {
  // One deadline for the whole wait, taken on the steady clock so that a change of the wall clock
  // cannot stretch or cut it.
  const auto giveUp = std::chrono::steady_clock::now() + kDirewolfStartTime;
  // Both must hold: Dire Wolf's output must have announced the KISS port and the port must accept
  // a connection, so output alone ends no wait.
  while (!modem.Output().KissReady() || !modem.KissPortOpen()) {
    pollfd watched{modem.OutputFd(), POLLIN, 0};
    ::poll(&watched, 1, modem.Output().KissReady() ? 5 : 100);
    const bool open = modem.ReadOutput();
    // A false result from ReadOutput, a Dire Wolf that gave up in its output or a process that
    // ended all stop the wait with Dire Wolf's last words.
    if (modem.Output().GaveUp() || !open || !modem.Running()) {
      return "Dire Wolf stopped: " + modem.Output().LastWords();
    }
    // The checks run in this order on every turn, so a signal that comes while Dire Wolf is still
    // starting ends the wait within one poll.
    if (StopSignal() != 0) return "stopped before Dire Wolf was ready";
    if (std::chrono::steady_clock::now() > giveUp) return "Dire Wolf did not open its KISS port: " + modem.Output().LastWords();
  }
  return std::nullopt;
}

// A recording: fed to Dire Wolf once the reception has its KISS port; done
// when Dire Wolf read it all, handed every frame over and ended.
class RecordingModem : public OwnModem {
 public:
  RecordingModem(DirewolfModem& direwolf, RecordingFeed& feed, std::string path, std::int64_t startMs)
      : direwolf_(direwolf), feed_(feed), path_(std::move(path)), startMs_(startMs) {}

  // Dates each frame by the recording's start plus the feed's position, e.g. a start of 12:00:00
  // UTC and a position of 90000 ms give 12:01:30.
  std::string Name() const override { return "audio " + path_; }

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
    // ReadOutput runs last and, by short-circuit, only once the feed is done, Dire Wolf has ended
    // and the connection is down, so the final output is drained only then.
    return feed_.Done() && !direwolf_.Running() && !connected && !direwolf_.ReadOutput();
  }
  std::optional<std::string> Failure() override {
    // told_ makes the first failure the only one reported, so a reception that goes on after it
    // does not repeat the message on every call.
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
  std::string path_;
  std::int64_t startMs_;
  bool told_ = false;
};

// What the user can do about a Dire Wolf that stopped, by what it said last.
std::string AdviceFor(const std::string& lastWords) {
  // Matches a phrase in Dire Wolf's last output line; any other words get the general advice.
  if (lastWords.find("Could not open audio device") != std::string::npos) {
    return "check the device's name (zevorin-kvt-decode --audio-list), that it is plugged in and that no other "
           "program records from it";
  }
  return "see Dire Wolf's words above";
}

// A sound card: Dire Wolf kept running as long as the reception (see
// direwolf_keeper.h); the audio level it hears is told every so often.
class SoundCardModem : public OwnModem {
 public:
  // device_ is declared before keeper_, so it is copied from setup before keeper_ takes setup by
  // move; swapping the two declarations would leave device_ with a moved-from name.
  explicit SoundCardModem(DirewolfSetup setup) : device_(setup.device), keeper_(std::move(setup)) {}

  // Dereferences the keeper's modem without a check, so it is called only right after
  // construction, where ReceiveSoundCard uses it; Watch and Step check for null instead.
  DirewolfModem& Direwolf() { return *keeper_.Direwolf(); }

  std::string Name() const override { return "audio " + device_; }

  bool Watch(std::vector<pollfd>& fds, bool /*connected*/) override {
    if (DirewolfModem* direwolf = keeper_.Direwolf()) fds.push_back({direwolf->OutputFd(), POLLIN, 0});
    return false;
  }
  void Step(std::span<const pollfd> /*fds*/, bool /*connected*/) override {
    const auto now = std::chrono::steady_clock::now();
    // The keeper reports at most one event per step; a CannotStart is kept in failure_ until
    // Failure hands it over.
    const DirewolfNews news = keeper_.Step(now);
    switch (news.kind) {
      case DirewolfNews::Kind::Stopped:
        news_.push_back("Dire Wolf stopped: " + news.words + "; " + AdviceFor(news.words) + "; starting it again in " +
                        std::to_string(news.retryIn.count()) + " s");
        break;
      case DirewolfNews::Kind::StartedAgain:
        news_.push_back("Dire Wolf started again");
        break;
      case DirewolfNews::Kind::CannotStart:
        failure_ = news.words;
        break;
      case DirewolfNews::Kind::None:
        break;
    }
    const DirewolfModem* direwolf = keeper_.Direwolf();
    if (direwolf == nullptr) return;
    const std::optional<int> level = direwolf->Output().AudioLevel();
    // A level is told when it differs from the last one told and at least kLevelEvery has passed;
    // nextLevel_ starts at the clock's epoch, so the first reading is told at once. E.g. 48 at 0 s
    // is told, 52 at 4 s waits until 10 s.
    if (level && level != toldLevel_ && now >= nextLevel_) {
      toldLevel_ = level;
      nextLevel_ = now + kLevelEvery;
      news_.push_back("audio level " + std::to_string(*level) +
                      " (Dire Wolf's scale: set the receiver's volume for about 50)");
    }
  }
  std::int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  bool Ending() override { return false; }
  bool Finished(bool /*connected*/) override { return false; }
  // exchange hands a failure or the news over once and leaves them empty, so ReceiveLive sees each
  // message a single time.
  std::optional<std::string> Failure() override { return std::exchange(failure_, std::nullopt); }
  std::vector<std::string> TakeNews() override { return std::exchange(news_, {}); }

 private:
  static constexpr std::chrono::seconds kLevelEvery{10};

  std::string device_;
  DirewolfKeeper keeper_;
  std::chrono::steady_clock::time_point nextLevel_;
  std::optional<int> toldLevel_;
  std::vector<std::string> news_;
  std::optional<std::string> failure_;
};

int ReceiveSoundCard(CommandLine::Live live, const RunSettings& settings, OutputStream& out) {
  if (live.startMs) {
    // A sound card has no start time to give; the path was no regular file, so it is named in the
    // message to point at a mistyped recording path.
    Say("--start goes with a recording; " + *live.audio + " is no file, so it is taken as a sound card");
    return 2;
  }
  DirewolfSetup setup;
  setup.device = *live.audio;
  setup.baud = live.baud;
  // Ten-second statistics make Dire Wolf report the audio level even when no frame comes, which
  // feeds the level news in SoundCardModem::Step.
  setup.statisticsSeconds = 10;  // the audio level, also between frames
  SoundCardModem modem(setup);
  DirewolfModem& direwolf = modem.Direwolf();
  if (!direwolf.Error().empty()) {
    Say(direwolf.Error());
    return 2;
  }
  if (auto problem = AwaitKissPort(direwolf)) {
    Say(*problem + "; " + AdviceFor(*problem));
    return 2;
  }
  live.host = "127.0.0.1";
  live.port = std::to_string(direwolf.KissPort());
  Say("Dire Wolf receives from " + setup.device + " at " + std::to_string(setup.baud) + " baud");
  return ReceiveLive(live, settings, out, &modem);
}

int ReceiveRecording(CommandLine::Live live, const RunSettings& settings, OutputStream& out) {
  const std::string& path = *live.audio;
  // --start wins; without it the start is read from a SatNOGS recording's file name, and a
  // recording with neither is refused.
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
  // The duplicate is taken before EndAudio, so the feed keeps its own descriptor to Dire Wolf's
  // input, and Dire Wolf's pid goes along with it.
  UniqueFd audio(::dup(direwolf.AudioFd()));
  direwolf.EndAudio();  // the feed holds Dire Wolf's input from now on
  RecordingFeed feed(path, std::move(audio), direwolf.Pid());
  if (!feed.Error().empty()) {
    Say(feed.Error());
    return 2;
  }
  // The address from the command line is replaced: Dire Wolf's KISS port is known only now that it
  // runs.
  live.host = "127.0.0.1";
  live.port = std::to_string(direwolf.KissPort());
  RecordingModem modem(direwolf, feed, path, *start);
  return ReceiveLive(live, settings, out, &modem);
}

}  // namespace

int ReceiveAudio(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out) {
  // live is copied into either helper by value, so each may rewrite host and port without touching
  // the caller's settings.
  return IsRegularFile(*live.audio) ? ReceiveRecording(live, settings, out) : ReceiveSoundCard(live, settings, out);
}

int ListAudioDevices(OutputStream& out) {
  // One line per capture device, its name and description separated by a tab; the status is 0 even
  // when no device is listed.
  for (const CaptureDevice& device : CaptureDevices()) out.Write(device.name + "\t" + device.description + "\n");
  return 0;
}

}  // namespace kvt::cli
