// zevorin-kvt-decode --audio on recordings made by Dire Wolf's gen_packets:
// telemetry frames among others, each found with the time of its end in the
// recording plus the recording's start, and as many frames as Dire Wolf's
// own file decoder (atest) finds in the same file.

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/program_run.h"
#include "support/case_names.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace kvt {
namespace {

using clitest::RunDecoder;
using clitest::RunProgram;

// The silence and every gen_packets file use this one rate, so sox can join them into a single
// recording.
constexpr int kRate = 48000;
// There is silence before the first frame and after each frame. With two frames of 0.4 s each, the
// first ends at 1.5 + 0.4 = 1.9 s and the second at 1.9 + 1.5 + 0.4 = 3.8 s.
constexpr double kGapSeconds = 1.5;

// Runs the command through popen and returns only its standard output; callers add 2>&1 where they
// need stderr. The exit status is ignored, and an empty string comes back when popen fails.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    ::pclose(pipe);
  }
  return out;
}

// A frame in gen_packets' words, and its 18-byte payload when it is telemetry.
struct Frame {
  std::string text;
  std::string payloadHex;  // as the decoder's hex dump, without spaces; "" for other frames
};

// Byte i is (seed * 37 + i * 11) & 0xFF. For seed 1, byte 0 is 37 (0x25) and byte 1 is 48 (0x30),
// so the text starts "<0x25><0x30>" and payloadHex starts "2530".
Frame Telemetry(int seed) {
  Frame frame{"ZVORIN>RADIRO:", ""};
  for (int i = 0; i < 18; ++i) {
    // The mask keeps each value within 0..255, so two hex digits and the terminator always fit.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", (seed * 37 + i * 11) & 0xFF);
    frame.text += std::string("<0x") + hex + ">";
    frame.payloadHex += hex;
  }
  return frame;
}

// The recording: silence, then each frame followed by silence; the time
// each frame ends, in seconds from the start.
struct Recording {
  std::string path;
  std::vector<double> ends;
};

Recording MakeRecording(const fixtures::TempFolder& folder, const std::vector<Frame>& frames, int baud,
                        const std::string& name) {
  Recording recording{folder.File(name), {}};
  const std::string silence = folder.File("silence.wav");
  // sox -n reads no input, so trim 0 1.5 writes 1.5 s of silence. The silence file is made once
  // and reused after every frame.
  Shell("sox -n -r " + std::to_string(kRate) + " -c 1 -b 16 " + silence + " trim 0 " + std::to_string(kGapSeconds));
  std::string parts = silence;
  double at = kGapSeconds;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string text = folder.File("frame" + std::to_string(i) + ".txt");
    const std::string audio = folder.File("frame" + std::to_string(i) + ".wav");
    fixtures::WriteFile(text, frames[i].text);  // no line end: it would be part of the frame
    Shell("gen_packets -B " + std::to_string(baud) + " -r " + std::to_string(kRate) + " -o " + audio + " " + text +
          " >/dev/null 2>&1");
    // soxi -D prints the frame's length in seconds, and ends accumulates these lengths. If soxi
    // prints nothing, std::stod throws.
    at += std::stod(Shell("soxi -D " + audio));
    recording.ends.push_back(at);
    at += kGapSeconds;
    parts += " " + audio + " " + silence;
  }
  // sox joins the parts in the order listed: silence, frame0, silence, frame1, silence, and so on.
  Shell("sox " + parts + " " + recording.path);
  return recording;
}

// "2024-03-09 07:05:05.500" within a record's timestamp, in seconds since 1970.
double SecondsOf(const std::string& timestamp) {
  std::tm time{};
  int ms = 0;
  const auto at = timestamp.find("20");
  if (at == std::string::npos ||
      std::sscanf(timestamp.c_str() + at, "%4d-%2d-%2d %2d:%2d:%2d.%3d", &time.tm_year, &time.tm_mon, &time.tm_mday,
                  &time.tm_hour, &time.tm_min, &time.tm_sec, &ms) != 7) {
    return -1;
  }
  // std::tm counts years from 1900 and months from 0. timegm reads the fields as UTC.
  time.tm_year -= 1900;
  time.tm_mon -= 1;
  return static_cast<double>(::timegm(&time)) + ms / 1000.0;
}

// Matches only the spacing "name": "value". Five characters are skipped past the name: its two
// quotes, the colon, the space and the opening quote. The value ends at the next quote, and an
// absent field gives "".
std::string Field(const std::string& json, const std::string& name) {
  const auto at = json.find("\"" + name + "\": \"");
  if (at == std::string::npos) return {};
  const auto begin = at + name.size() + 5;
  return json.substr(begin, json.find('"', begin) - begin);
}

struct Received {
  std::string payloadHex;
  double seconds;
};

// Every line of out becomes a record, even a line without these fields, which gives empty hex and
// -1 seconds. The count checked in the test is therefore the count of printed lines.
std::vector<Received> RecordsPrinted(const std::string& out) {
  std::vector<Received> records;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::string hex;
    // Spaces are dropped and letters uppercased, so the dump can be matched against payloadHex,
    // which is made with %02X.
    for (const char ch : Field(line, "hex_dump")) {
      if (ch != ' ') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    records.push_back({hex, SecondsOf(Field(line, "timestamp"))});
  }
  return records;
}

// Returns the number that opens the line containing " packets decoded in ". rfind finds where that
// line starts, and std::stoi stops at the first non-digit. The result is -1 when the phrase is
// missing.
int AtestFrames(const std::string& path, int baud) {
  const std::string out = Shell("atest -B " + std::to_string(baud) + " " + path + " 2>&1");
  const auto at = out.find(" packets decoded in ");
  if (at == std::string::npos) return -1;
  const auto begin = out.rfind('\n', at);
  return std::stoi(out.substr(begin == std::string::npos ? 0 : begin + 1, at));
}

int FramesReceived(const std::string& err) {
  const auto at = err.find("stopped: ");
  // The 9 is the length of "stopped: ". The result is -1 when the phrase is absent.
  return at == std::string::npos ? -1 : std::stoi(err.substr(at + 9));
}

// Telemetry sits at indices 0, 2 and 4, between two frames that are not telemetry, so three
// records are expected from five frames.
const std::vector<Frame> kFrames = {Telemetry(1), {"N0CALL>APRS:>not the satellite", ""}, Telemetry(2),
                                    {"ZVORIN>RADIRO:a short one", ""}, Telemetry(3)};
// This is the same instant as the --start values in the cases and the time in the satnogs file
// name. Each expected timestamp adds a frame's end to it.
constexpr std::time_t kStart = 1709967903;  // 2024-03-09T07:05:03Z

struct RecordingCase {
  const char* name;
  int baud;
  std::string fileName;
  std::vector<std::string> startOptions;  // none: the file's name gives it
};

using fixtures::PrintTo;
class RecordingDecode : public testing::TestWithParam<RecordingCase> {};

TEST_P(RecordingDecode, EveryTelemetryFrameWithTheTimeItEnds) {
  const RecordingCase& c = GetParam();
  const fixtures::TempFolder folder;
  const Recording recording = MakeRecording(folder, kFrames, c.baud, c.fileName);
  std::vector<std::string> arguments{"--json", "--audio", recording.path, "--baud", std::to_string(c.baud),
                                     "--record", folder.File("pass.kss")};
  // The start options go after the other arguments; the satnogs case adds none.
  arguments.insert(arguments.end(), c.startOptions.begin(), c.startOptions.end());
  const clitest::ProgramRun run = RunDecoder(arguments, folder.Path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const std::vector<Received> records = RecordsPrinted(run.out);
  // The r-th printed record is paired with the r-th telemetry frame, so records must come out in
  // recording order.
  std::vector<std::size_t> telemetry;
  for (std::size_t i = 0; i < kFrames.size(); ++i) {
    if (!kFrames[i].payloadHex.empty()) telemetry.push_back(i);
  }
  ASSERT_EQ(records.size(), telemetry.size()) << run.out << run.err;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::size_t frame = telemetry[r];
    EXPECT_NE(records[r].payloadHex.find(kFrames[frame].payloadHex), std::string::npos) << records[r].payloadHex;
    // Frame 0, lasting d seconds, must be stamped within 0.5 s of kStart + 1.5 + d.
    EXPECT_NEAR(records[r].seconds, static_cast<double>(kStart) + recording.ends[frame], 0.5) << "frame " << frame;
  }
  // All five frames count as received, telemetry or not.
  EXPECT_EQ(FramesReceived(run.err), static_cast<int>(kFrames.size())) << run.err;
  // The log decodes to the same records.
  const clitest::ProgramRun decode = RunDecoder({"--json", "--no-reports", "pass.kss"}, folder.Path());
  EXPECT_NE(decode.out.find("\"record_count\": 3"), std::string::npos) << decode.out;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordingDecode,
    testing::Values(RecordingCase{"wav_1200", 1200, "pass.wav", {"--start", "2024-03-09T07:05:03"}},
                    RecordingCase{"wav_9600", 9600, "pass.wav", {"--start", "2024-03-09T07:05:03"}},
                    RecordingCase{"flac_1200", 1200, "pass.flac", {"--start", "2024-03-09 07:05:03"}},
                    RecordingCase{"satnogs_ogg_1200", 1200, "satnogs_8812345_2024-03-09T07-05-03.ogg", {}}),
    fixtures::CaseName{});

// In noise Dire Wolf misses frames: ours misses the same, no more.
TEST(RecordingDecode, AsManyFramesAsAtestInNoise) {
  const fixtures::TempFolder folder;
  std::vector<Frame> frames;
  for (int i = 0; i < 12; ++i) frames.push_back(Telemetry(i));
  const Recording clean = MakeRecording(folder, frames, 1200, "clean.wav");
  const std::string noisy = folder.File("noisy.wav");
  // An inner sox writes 60 s of white noise at volume 0.45 to a pipe. sox -m mixes it with the
  // clean recording and trims the result to the clean recording's length, as measured by soxi.
  Shell("sox -m " + clean.path + " \"|sox -n -r 48000 -c 1 -b 16 -p synth 60 whitenoise vol 0.45\" -b 16 " + noisy +
        " trim 0 " + Shell("soxi -D " + clean.path));
  // atest's count is the reference. Both counts read -1 when their summary text is missing.
  const int atest = AtestFrames(noisy, 1200);
  const clitest::ProgramRun run =
      RunDecoder({"--audio", noisy, "--start", "2024-03-09T07:05:03", "--record", "noisy.kss"}, folder.Path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(FramesReceived(run.err), atest) << run.err;
}

TEST(RecordingDecode, ARecordingWithoutAStartAsksForOne) {
  const fixtures::TempFolder folder;
  const Recording recording = MakeRecording(folder, {Telemetry(1)}, 1200, "pass.wav");
  // pass.wav holds no time in its name, and no --start is given, so exit status 2 is expected.
  const clitest::ProgramRun run = RunDecoder({"--audio", recording.path, "--record", "pass.kss"}, folder.Path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("--start"), std::string::npos) << run.err;
}

TEST(RecordingDecode, AFileSoxCannotReadIsToldInItsWords) {
  const fixtures::TempFolder folder;
  folder.Write("pass.wav", "not audio at all");
  const clitest::ProgramRun run = RunDecoder(
      {"--audio", folder.File("pass.wav"), "--start", "2024-03-09T07:05:03", "--record", "pass.kss"}, folder.Path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("cannot read the recording"), std::string::npos) << run.err;
}

// The children a process has now (Linux).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  // This file lists the children of the thread whose id equals the pid. The result is empty if the
  // file cannot be opened.
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; file >> child;) children.push_back(child);
  return children;
}

bool Runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  // A process whose stat cannot be read, or one left as a zombie, counts as not running.
  return static_cast<bool>(stat >> pidText >> name >> state) && state != "Z";
}

TEST(RecordingDecode, NoDirewolfOutlivesTheDecoderKilledWithSigkill) {
  const fixtures::TempFolder folder;
  // Long enough to be killed while it decodes.
  const Recording one = MakeRecording(folder, {Telemetry(1)}, 1200, "one.wav");
  // repeat 200 plays the one-frame recording 201 times in a row.
  Shell("sox " + one.path + " " + folder.File("long.wav") + " repeat 200");
  std::vector<pid_t> children;
  clitest::RunOptions options;
  options.environment.push_back("TMPDIR=" + folder.Path());  // Dire Wolf's configuration, left by the killed decoder
  // Called with the decoder's pid while it runs. The callback waits until the decoder has at least
  // two children, keeps their pids and kills the decoder. A failing ASSERT leaves only this
  // lambda.
  options.whileRunning = [&](pid_t decoder) {
    ASSERT_TRUE(sharetest::WaitUntil([&] {
      children = ChildrenOf(decoder);
      return children.size() >= 2;  // Dire Wolf and sox
    }));
    ::kill(decoder, SIGKILL);
  };
  RunDecoder({"--audio", folder.File("long.wav"), "--start", "2024-03-09T07:05:03", "--record", "long.kss"},
             folder.Path(), options);
  // The children were recorded before the kill. Each one must stop running, and a zombie counts as
  // stopped.
  ASSERT_GE(children.size(), 2u);
  for (const pid_t child : children) {
    EXPECT_TRUE(sharetest::WaitUntil([&] { return !Runs(child); })) << "child " << child << " still runs";
  }
}

}  // namespace
}  // namespace kvt
