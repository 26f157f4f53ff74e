// kvt-replay LOG [--port N] [--speed S] [--no-times]: a modem for users
// without a radio. Listens on 127.0.0.1 and hands each program that connects
// the data frames of LOG as a KISS TCP server does, at the pace they were
// received (or S times faster; 0: at once). Before each frame it sends the
// frame's reception time as gr-satellites does (command 9, eight bytes of
// milliseconds), unless --no-times; a program that records them writes the
// log's times again.

#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/program.h"
#include "base/unique_fd.h"
#include "decoder/frame_classification.h"
#include "decoder/kiss_encoding.h"
#include "tools/modem_listener.h"
#include "decoder/log_framer.h"
#include "decoder/station_log.h"

namespace {

using namespace kvt;

constexpr const char* kUsage =
    "Usage: kvt-replay LOG [--port N] [--speed S] [--no-times]\n"
    "Serves the data frames of LOG on 127.0.0.1:N as a software modem's KISS TCP\n"
    "port does, at the pace they were received: a modem for trying the programs\n"
    "without a radio. Each program that connects gets the whole log.\n"
    "\n"
    "Options:\n"
    "  --port N      the TCP port to listen on (default 8100)\n"
    "  --speed S     S times faster than received (default 1; 0: all at once)\n"
    "  --no-times    no reception time before each frame (by default each frame\n"
    "                follows its time as command 9, as gr-satellites sends it)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

struct Options {
  std::string log;
  int port = 8100;
  double speed = 1.0;
  bool times = true;
};

// One data frame of the log, ready to send, and when it was received.
struct Frame {
  std::optional<std::int64_t> receivedMs;
  std::vector<std::uint8_t> kiss;  // the timestamp frame, if any, and the data frame
};

// Collects the data frames of a log with the time of the timestamp frame before each.
class FrameCollector : public FrameSink {
 public:
  explicit FrameCollector(bool times) : times_(times) {}
  bool OnFrame(const FrameBuffer& frame, FrameEnd) override {
    if (frame[kCommandPosition] == kTimestampFrame) {
      std::string text;
      AssignTimestamp(frame, text);
      time_ = ReceptionMilliseconds(text);
    } else if (frame[kCommandPosition] == kDataFrame && frame.length >= 2) {
      Frame out{time_, {}};
      if (times_ && time_) AppendBinaryTimestampFrame(out.kiss, *time_);
      // The frame less its closing delimiter: the command byte and the AX.25 frame.
      AppendKissFrame(out.kiss, {frame.At(1), static_cast<std::size_t>(frame.length - 1)});
      frames.push_back(std::move(out));
      time_.reset();
    }
    return true;
  }
  std::vector<Frame> frames;

 private:
  bool times_;
  std::optional<std::int64_t> time_;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      const std::string_view value = argv[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), options.port).ec != std::errc() ||
          options.port < 1 || options.port > 65535) {
        return false;
      }
    } else if (arg == "--speed" && hasValue) {
      options.speed = std::strtod(argv[++i], nullptr);
      if (options.speed < 0) return false;
    } else if (arg == "--no-times") {
      options.times = false;
    } else if (!arg.starts_with("-") && options.log.empty()) {
      options.log = arg;
    } else {
      return false;
    }
  }
  return !options.log.empty();
}

// Sends every frame, keeping the log's pace; false when the program went away.
bool Replay(int client, const std::vector<Frame>& frames, double speed) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<std::int64_t> firstMs;
  for (const Frame& frame : frames) {
    if (speed > 0 && frame.receivedMs) {
      if (!firstMs) firstMs = frame.receivedMs;
      const auto due = start + std::chrono::microseconds(
                                   static_cast<std::int64_t>(static_cast<double>(*frame.receivedMs - *firstMs) * 1000 / speed));
      std::this_thread::sleep_until(due);
    }
    if (!tools::SendAll(client, frame.kiss)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::string_view(argv[i]) == "--version") {
      std::printf("kvt-replay %s\n", std::string(kvt::kVersion).c_str());
      return 0;
    }
  }
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream file(options.log, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kvt-replay: %s: %s\n", options.log.c_str(), std::strerror(errno));
    return 2;
  }
  const std::vector<std::uint8_t> log{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  LogFramer framer;
  FrameCollector collector(options.times);
  framer.Feed(log, collector);
  framer.Finish(collector);

  std::optional<tools::ModemListener> server;
  try {
    server.emplace(options.port);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kvt-replay: 127.0.0.1:%d: %s\n", options.port, failure.what());
    return 2;
  }
  std::printf("kvt-replay: serving %zu frames of %s on 127.0.0.1:%d\n", collector.frames.size(), options.log.c_str(),
              options.port);
  std::fflush(stdout);
  for (;;) {
    const UniqueFd client = server->Accept();
    if (!client) continue;
    std::printf("kvt-replay: a program connected\n");
    std::fflush(stdout);
    const bool whole = Replay(client.Get(), collector.frames, options.speed);
    std::printf(whole ? "kvt-replay: every frame sent\n" : "kvt-replay: the program went away\n");
    std::fflush(stdout);
    if (whole) {
      // Keeps the connection until the program closes it, as a modem does.
      char discard[256];
      while (::recv(client.Get(), discard, sizeof discard, 0) > 0) {
      }
    }
  }
}
