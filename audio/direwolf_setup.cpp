#include "audio/direwolf_setup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/unique_fd.h"

namespace kvt {

const BaudChoice* FindBaud(int baud) {
  for (const BaudChoice& choice : kBaudChoices) {
    if (choice.baud == baud) return &choice;
  }
  return nullptr;
}

std::string DirewolfConfig(const DirewolfSetup& setup, int kissPort) {
  const BaudChoice* baud = FindBaud(setup.baud);
  // Output "null": Dire Wolf never opens a device to transmit on. No PTT,
  // MYCALL, beacon, DIGIPEAT or IGATE line: it only receives.
  return "ADEVICE " + setup.device + " null\n" +
         "ARATE " + std::to_string(setup.sampleRate) + "\n" +
         "ACHANNELS 1\n"
         "CHANNEL 0\n"
         "MODEM " + std::string(baud != nullptr ? baud->modem : "1200") + "\n" +
         "AGWPORT 0\n"
         "KISSPORT " + std::to_string(kissPort) + "\n";
}

std::vector<std::string> DirewolfArguments(const DirewolfSetup& setup, const std::string& configPath) {
  // -t 0: no colours in its output, which we read; -q d: no APRS decoding of the frames.
  std::vector<std::string> args{"direwolf", "-c", configPath, "-t", "0", "-q", "d"};
  if (setup.statisticsSeconds > 0) {
    args.push_back("-a");
    args.push_back(std::to_string(setup.statisticsSeconds));
  }
  return args;
}

std::optional<int> FreeLoopbackPort() {
  // Dire Wolf takes KISS ports up to 49151 only (else it quietly listens on
  // 8001), and the system's choices reach higher: ask again until one fits.
  constexpr int kHighestKissPort = 49151;
  for (int attempt = 0; attempt < 200; ++attempt) {
    const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), size) != 0) return std::nullopt;
    if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
    if (ntohs(address.sin_port) <= kHighestKissPort) return ntohs(address.sin_port);
  }
  return std::nullopt;
}

}  // namespace kvt
