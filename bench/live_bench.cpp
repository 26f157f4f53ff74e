// kvt-live-bench DECODER [FRAMES]: how many telemetry frames a second the
// command line takes over loopback while it records them and writes the
// reports. A KISS server of our own sends FRAMES telemetry frames (each after
// a modem timestamp) as fast as the connection takes them to
// `DECODER --live 127.0.0.1:PORT --record LOG`; the clock runs from the
// connection to the moment the log holds every frame. Then no frame may be
// missing from the log.

#include <signal.h>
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
#include "spawn.h"
#include "tools/frame_kit.h"
#include "tools/modem_listener.h"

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

  tools::ModemListener server;

  char folder[] = "/tmp/kvt-live-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 2;
  const std::string log = std::string(folder) + "/live.kss";
  const std::string target = "127.0.0.1:" + std::to_string(server.Port());
  const pid_t decoder = bench::SpawnQuiet({argv[1], "--live", target, "--record", log});
  if (decoder < 0) return 2;

  const UniqueFd client = server.Accept();
  const auto connected = Clock::now();
  tools::SendAll(client.Get(), stream);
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
