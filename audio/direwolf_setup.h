#pragma once
// What the decoder asks of Dire Wolf: receive only, one channel, the modem
// for the baud rate, KISS on a TCP port the system chose, nothing else (no
// AGW port, no transmitter, no beacons, no digipeating). The configuration
// is ours, written to a private folder of its own.

#include <optional>
#include <string>
#include <vector>

namespace kvt {

// The baud rates the decoder offers, and how Dire Wolf demodulates each.
struct BaudChoice {
  int baud;
  const char* modem;  // MODEM line: the same demodulator as Dire Wolf's atest takes by default
};
inline constexpr BaudChoice kBaudChoices[] = {{1200, "1200 E"}, {9600, "9600 A"}};
const BaudChoice* FindBaud(int baud);

struct DirewolfSetup {
  std::string device = "stdin";  // an ALSA device ("default", "plughw:1,0"), or "stdin" for audio we feed
  int baud = 1200;
  int sampleRate = 48000;
  int statisticsSeconds = 0;  // -a: the audio level every so many seconds; 0 none
};

// The configuration file's text.
std::string DirewolfConfig(const DirewolfSetup& setup, int kissPort);
// Dire Wolf's arguments, the configuration file at `configPath`.
std::vector<std::string> DirewolfArguments(const DirewolfSetup& setup, const std::string& configPath);

// A TCP port on 127.0.0.1 that was free a moment ago (the system's choice), one Dire Wolf takes.
std::optional<int> FreeLoopbackPort();

}  // namespace kvt
