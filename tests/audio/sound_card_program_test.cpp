// zevorin-kvt-decode --audio DEVICE: no sound card here, so the device is an
// ALSA PCM of the test's own (the "file" plugin playing a gen_packets
// recording as if captured), named in an ALSA configuration the test writes.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_cards.h"
#include "cli/program_run.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace kvt {
namespace {

using clitest::RunDecoder;
using namespace std::chrono_literals;

// Runs the command through the shell and fails the test when its exit status is not 0, showing the
// command. ASSERT_EQ inside this helper returns only from the helper, so the calling code goes on
// after a failure.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::vector<pid_t> ChildrenOf(pid_t pid) {
  // The children file of the main thread lists the pids that thread started, separated by spaces.
  // When the process is gone the file cannot be opened, the first read fails and the list comes
  // back empty.
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; file >> child;) children.push_back(child);
  return children;
}

// How often `text` is in the file at `path`.
std::size_t TimesIn(const std::string& path, const std::string& text) {
  std::ifstream file(path);
  const std::string content((std::istreambuf_iterator<char>(file)), {});
  std::size_t times = 0;
  // The next search starts one character after the last match, so overlapping matches count: "aa"
  // in "aaa" gives 2. A missing file reads as empty text and gives 0.
  for (auto at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) ++times;
  return times;
}

bool Runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  // The stat line starts with the pid, the name and the state letter. A zombie ("Z") counts as not
  // running, and a pid with no stat file fails the read and gives false.
  return static_cast<bool>(stat >> pidText >> name >> state) && state != "Z";
}

// Two telemetry frames, captured from the PCM "kvtcard" of the returned ALSA
// configuration. The plugin plays its file far faster than real time: a long
// silence first lets the decoder connect to Dire Wolf before the frames come.
std::string SoundCardPlaying(const fixtures::TempFolder& folder) {
  // frames collects both frames one after the other, and substr(rfind("ZVORIN")) writes only the
  // newest one to frameN.txt.
  std::string frames;
  for (int f = 0; f < 2; ++f) {
    frames += "ZVORIN>RADIRO:";
    // Each of the 18 tokens takes the hex digit (f + i) % 16, so the two frames differ: for i = 0,
    // frame 0 gets "<0x01>" and frame 1 gets "<0x11>".
    for (int i = 0; i < 18; ++i) frames += "<0x" + std::string(1, "0123456789ABCDEF"[(f + i) % 16]) + "1>";
    folder.Write("frame" + std::to_string(f) + ".txt", frames.substr(frames.rfind("ZVORIN")));
    Shell("gen_packets -r 48000 -o " + folder.File("frame" + std::to_string(f) + ".wav") + " " +
          folder.File("frame" + std::to_string(f) + ".txt") + " >/dev/null 2>&1");
  }
  // sox makes one second of mono 16-bit silence at 48000 samples/s from its null input, the same
  // rate gen_packets was given.
  Shell("sox -n -r 48000 -c 1 -b 16 " + folder.File("silence.wav") + " trim 0 1");
  // With sox's repeat, the input plays once and then 30 more times, so the lead is 31 seconds of
  // silence.
  Shell("sox " + folder.File("silence.wav") + " " + folder.File("lead.wav") + " repeat 30");
  // The capture is lead, frame 0, silence, frame 1, silence, written as headerless signed 16-bit
  // samples to match the "raw" format the plugin is told to read.
  Shell("sox " + folder.File("lead.wav") + " " + folder.File("frame0.wav") + " " + folder.File("silence.wav") +
        " " + folder.File("frame1.wav") + " " + folder.File("silence.wav") + " -t raw -e signed-integer -b 16 " +
        folder.File("card.raw"));
  // kvtcard is an ALSA file plugin: whatever is played on it goes to the null PCM and /dev/null,
  // and capture reads the samples from card.raw.
  folder.Write("asound.conf", "pcm.null { type null }\n"
                              "pcm.kvtcard { type file slave.pcm \"null\" file \"/dev/null\" infile \"" +
                                  folder.File("card.raw") + "\" format \"raw\" }\n");
  // The decoder gets this variable in its environment, so its ALSA library reads this
  // configuration and finds "kvtcard" there.
  return "ALSA_CONFIG_PATH=" + folder.File("asound.conf");
}

TEST(SoundCard, FramesAreReceivedTheLevelToldAndADirewolfThatDiesStartedAgain) {
  const fixtures::TempFolder folder;
  clitest::RunOptions options;
  options.environment.push_back(SoundCardPlaying(folder));
  options.stderrPath = folder.File("err.txt");
  options.stdoutPath = folder.File("out.txt");
  std::vector<pid_t> children;
  // Runs while the decoder is alive, with its pid. It fills the outer children vector so that the
  // checks after the run can see every Dire Wolf process.
  options.whileRunning = [&](pid_t decoder) {
    const clitest::StopsAtEnd stop(decoder, SIGTERM);
    // A "UTC" line on standard output means the decoder has printed a received frame.
    ASSERT_TRUE(sharetest::WaitUntil([&] { return TimesIn(folder.File("out.txt"), "UTC") >= 1; }));
    ASSERT_TRUE(clitest::FileHoldsWithin(folder.File("err.txt"), "audio level", 20s));
    // Waits until the decoder has started at least one child, taken here to be its Dire Wolf,
    // before killing it.
    ASSERT_TRUE(sharetest::WaitUntil([&] { return !(children = ChildrenOf(decoder)).empty(); }));
    ::kill(children.front(), SIGKILL);
    ASSERT_TRUE(clitest::FileHoldsWithin(folder.File("err.txt"), "Dire Wolf started again", 20s));
    // The reception connects to the new Dire Wolf, on the same port.
    ASSERT_TRUE(sharetest::WaitUntil([&] { return TimesIn(folder.File("err.txt"), "connected to") >= 2; }));
    const std::vector<pid_t> again = ChildrenOf(decoder);
    // The restarted children are added to the killed one, so the final check covers both
    // generations.
    children.insert(children.end(), again.begin(), again.end());
    ASSERT_TRUE(clitest::StopWithin(decoder, SIGTERM, 10s));
  };
  const clitest::ProgramRun run =
      RunDecoder({"--audio", "kvtcard", "--record", "card.kss"}, folder.Path(), options);
  // A SIGTERM stop is a normal end here and gives exit status 0.
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("Dire Wolf stopped"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("telemetry records; card.kss holds"), std::string::npos) << run.err;
  // Once the decoder has exited, no Dire Wolf it started, old or new, may still be running.
  for (const pid_t child : children) EXPECT_TRUE(sharetest::WaitUntil([&] { return !Runs(child); }));
}

TEST(SoundCard, ADeviceThatIsNotThereGivesDirewolfsWordsAndWhatToDo) {
  const fixtures::TempFolder folder;
  // Card 9 is not expected to exist, so opening the device fails. Exit status 2 marks that
  // failure, and the message points the user to --audio-list.
  const clitest::ProgramRun run = RunDecoder({"--audio", "plughw:9,0", "--record", "card.kss"}, folder.Path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("Could not open audio device plughw:9,0"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--audio-list"), std::string::npos) << run.err;
}

TEST(SoundCard, TheListHasTheDefaultDeviceAndEachCardsCapture) {
  const fixtures::TempFolder folder;
  // The file has the layout of an ALSA pcm listing: "card-device: id : name : streams". The second
  // line has no capture stream.
  folder.Write("pcm", "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
                      "00-01: ALC892 Digital : ALC892 Digital : playback 1\n"
                      "01-00: USB Audio : USB Audio : capture 1\n");
  const std::vector<CaptureDevice> devices = CaptureDevices(folder.Path());
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].name, "default");
  EXPECT_EQ(devices[1].name, "plughw:0,0");
  EXPECT_EQ(devices[1].description, "ALC892 Analog");
  EXPECT_EQ(devices[2].name, "plughw:1,0");

  const clitest::ProgramRun run = RunDecoder({"--audio-list"}, folder.Path());
  EXPECT_EQ(run.exitStatus, 0);
  // --audio-list reads the same folder and prints "default" first, followed by a tab.
  EXPECT_EQ(run.out.substr(0, 8), "default\t") << run.out;
}

// Lines a kernel of another version (or a broken file) might give are passed over, never a crash.
TEST(SoundCard, TheListPassesOverLinesItCannotRead) {
  const fixtures::TempFolder folder;
  // Of these four lines, the first two give no device, the third gives one with an empty
  // description and the fourth gives plughw:0,1. With "default" that makes three entries.
  folder.Write("pcm", "ab-cd: Odd : Odd : capture 1\n"
                      "0-0: : capture \n"
                      "02-03: : capture 1\n"
                      "00-01: Mic : Mic : capture 1\n");
  const std::vector<CaptureDevice> devices = CaptureDevices(folder.Path());
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[1].name, "plughw:2,3");
  EXPECT_EQ(devices[2].name, "plughw:0,1");
  EXPECT_EQ(devices[2].description, "Mic");
}

}  // namespace
}  // namespace kvt
