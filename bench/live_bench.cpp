// kvt-live-bench DECODER [FRAMES]: how many telemetry frames a second the
// command line takes over loopback while it records them and writes the
// reports. A KISS server of our own sends FRAMES telemetry frames (each after
// a modem timestamp) as fast as the connection takes them to
// `DECODER --live 127.0.0.1:PORT --record LOG`; the clock runs from the
// connection to the moment the log holds every frame. Then no frame may be
// missing from the log.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "decoder/kiss_encoding.h"
#include "decoder/station_log.h"
#include "tools/frame_kit.h"

extern char** environ;

namespace {

using namespace kvt;
using Clock = std::chrono::steady_clock;

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code ignored;
  const auto size = std::filesystem::file_size(path, ignored);
  return ignored ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: kvt-live-bench DECODER [FRAMES]\n");
    return 2;
  }
  const int frames = argc > 2 ? std::atoi(argv[2]) : 200000;
  const std::int64_t start = 1206800551250;

  // The modem's stream and the log it must give.
  std::vector<std::uint8_t> stream;
  std::uintmax_t logSize = 0;
  for (int i = 0; i < frames; ++i) {
    const auto payload = logmaker::TelemetryPayload(i & 0xFFFF, 0x41, 0x49, {180, 100, 130, 170, 155, 189, 182});
    const auto ax25 = logmaker::TelemetryAx25(payload);
    const std::int64_t ms = start + i * 5;
    AppendBinaryTimestampFrame(stream, ms);
    const auto frame = logmaker::ModemFrame(0x00, ax25);
    stream.insert(stream.end(), frame.begin(), frame.end());
    std::vector<std::uint8_t> pair;
    AppendReceivedFrame(pair, ms, ax25);
    logSize += pair.size();
  }

  const UniqueFd server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(server.Get(), reinterpret_cast<sockaddr*>(&address), size);
  ::listen(server.Get(), 1);
  ::getsockname(server.Get(), reinterpret_cast<sockaddr*>(&address), &size);

  char folder[] = "/tmp/kvt-live-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 2;
  const std::string log = std::string(folder) + "/live.kss";
  const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  std::vector<std::string> words{argv[1], "--live", target, "--record", log};
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 01 /* O_WRONLY */, 0);
  pid_t decoder = 0;
  if (posix_spawn(&decoder, args[0], &actions, nullptr, args.data(), environ) != 0) return 2;

  const UniqueFd client(::accept(server.Get(), nullptr, nullptr));
  const auto connected = Clock::now();
  for (std::size_t sent = 0; sent < stream.size();) {
    const ssize_t n = ::send(client.Get(), stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  while (SizeOf(log) < logSize && Clock::now() - connected < std::chrono::minutes(2)) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - connected).count();
  ::kill(decoder, SIGINT);
  int status = 0;
  ::waitpid(decoder, &status, 0);
  // Every frame in the log, and a CSV line for each in its table (and the header).
  const bool whole = SizeOf(log) == logSize;
  std::ifstream table(std::string(folder) + "/live.csv", std::ios::binary);
  const auto lines = std::count(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>(), '\n');
  const bool reported = lines == frames + 1;
  std::printf("  %d telemetry frames over loopback, recorded with both reports: %.0f frames/s (goal: at least "
              "50,000); the log holds %s, the CSV table %s\n",
              frames, frames / seconds, whole ? "every frame" : "NOT every frame",
              reported ? "a line for each" : "NOT a line for each");
  std::filesystem::remove_all(folder);
  return whole && reported && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
