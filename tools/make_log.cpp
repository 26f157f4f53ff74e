// kvt-make-log: writes a realistic KISS log of a satellite pass, for the
// bundled sample, the tests and the benchmarks.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "decoder/station_log.h"
#include "tools/frame_kit.h"
#include "tools/other_stations.h"
#include "tools/pass_model.h"
#include "tools/random_source.h"

namespace {

using namespace kvt::logmaker;

// This text is printed for --help and after argument errors.
constexpr std::string_view kUsage =
    "Usage: kvt-make-log [--frames N] [--seed S] [--others N] [--no-times | --stamped-once] OUTPUT\n"
    "Writes a KISS log of a satellite pass: a timestamp frame before every frame,\n"
    "a telemetry frame every four to six seconds, other stations' frames between.\n"
    "  --frames N   telemetry frames (default 120, about ten minutes)\n"
    "  --seed S     random seed (default 1); the same seed gives the same log\n"
    "  --others N   other stations' frames between two telemetry frames, on average (default 2)\n"
    "  --no-times   no timestamp frames: the frames alone, as a KISS log without times\n"
    "  --stamped-once  one timestamp frame before the first frame only, as a TNC that\n"
    "               stamps its log once: every frame then has that time\n";

// 2008-03-29 14:20:00 UTC, in milliseconds since 1970.
constexpr std::int64_t kStartMilliseconds = 1206800400000;
// This is 1,048,576 bytes; the log in memory is written out and cleared once it reaches this size.
constexpr std::size_t kWriteChunk = 1 << 20;

struct Options {
  std::uint64_t frames = 120;
  std::uint64_t seed = 1;
  std::uint64_t others = 2;
  // When --no-times and --stamped-once are both given, the later one wins because each simply
  // overwrites this field.
  enum class Stamps { EachFrame, Once, None } stamps = Stamps::EachFrame;
  std::string output;
};

// The whole text must be digits. For example, "12x" fails because parsing stops before the end,
// "-1" fails for an unsigned value, and values past 2^64-1 fail as out of range.
bool ParseCount(std::string_view text, std::uint64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Returns false (after a message) when the arguments are not usable.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The three counted options share one path through this pointer, and any other argument leaves
    // it null.
    std::uint64_t* count = arg == "--frames" ? &options.frames
                           : arg == "--seed" ? &options.seed
                           : arg == "--others" ? &options.others
                                               : nullptr;
    if (count != nullptr) {
      // A missing or non-numeric value stops parsing with an error.
      if (i + 1 >= argc || !ParseCount(argv[i + 1], *count)) {
        std::fprintf(stderr, "kvt-make-log: %s needs a whole number\n", argv[i]);
        return false;
      }
      // This skips the value just consumed.
      ++i;
    } else if (arg == "--no-times") {
      options.stamps = Options::Stamps::None;
    } else if (arg == "--stamped-once") {
      options.stamps = Options::Stamps::Once;
    } else if (arg.starts_with("-") || !options.output.empty()) {
      std::fprintf(stderr, "kvt-make-log: unexpected argument '%s'\n%s", argv[i], kUsage.data());
      return false;
    } else {
      options.output = arg;
    }
  }
  if (options.output.empty()) {
    std::fputs(kUsage.data(), stderr);
    return false;
  }
  return true;
}

// One frame of the log, with the timestamp frame our station writes before it
// unless the log is one without times. `body` is a data frame body: its KISS
// command byte, then the AX.25 frame.
void AppendReceived(Bytes& log, bool withTime, std::int64_t milliseconds, const Bytes& body) {
  if (!withTime) {
    // Without times, the whole body is framed, command byte included.
    const Bytes frame = Framed(body);
    log.insert(log.end(), frame.begin(), frame.end());
    return;
  }
  // With times, only the AX.25 frame is passed on; subspan(1) drops the command byte.
  kvt::AppendReceivedFrame(log, milliseconds, std::span(body).subspan(1));
}

// The buffer is cleared even when the write fails, and the stream's state is the result.
bool WriteChunk(std::ofstream& file, Bytes& log) {
  file.write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
  log.clear();
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  // --help is honoured only as the sole argument; anywhere else ParseOptions rejects it as an
  // unexpected argument.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;

  std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
  if (!file) {
    std::fprintf(stderr, "kvt-make-log: %s: %s\n", options.output.c_str(), std::strerror(errno));
    return 2;
  }

  // Every draw below comes from this one engine, so reordering or adding a draw changes the log
  // that a given seed produces.
  RandomSource random(options.seed);
  PassModel satellite(random);
  Bytes log;
  std::int64_t now = kStartMilliseconds;
  // Whether the next frame gets a timestamp frame before it.
  auto stamp = [&, stamped = false]() mutable {
    // With Once, only the first call returns true; with None, no call does.
    const bool withTime =
        options.stamps == Options::Stamps::EachFrame || (options.stamps == Options::Stamps::Once && !stamped);
    stamped = true;
    return withTime;
  };
  for (std::uint64_t frame = 0; frame < options.frames; ++frame) {
    // Other stations fill the gap before the next telemetry frame.
    const auto gap = static_cast<std::int64_t>(random.Between(4000, 6000));
    // The count is in 0..2N with mean N. For example, --others 2 gives Below(5), which is 0..4,
    // and --others 0 gives none.
    const std::uint64_t others = random.Below(2 * options.others + 1);
    for (std::uint64_t k = 1; k <= others; ++k) {
      // The frames are spread evenly across the gap. For example, a gap of 5000 with 3 frames puts
      // them at 1250, 2500 and 3750 ms after `now`.
      const auto heardAt = now + gap * static_cast<std::int64_t>(k) / static_cast<std::int64_t>(others + 1);
      AppendReceived(log, stamp(), heardAt, OtherStationFrameBody(random));
    }
    now += gap;
    // This is the time since the start, which PassModel uses as its orbit time; the calls come in
    // increasing time order.
    const double seconds = static_cast<double>(now - kStartMilliseconds) / 1000.0;
    AppendReceived(log, stamp(), now, TelemetryFrameBody(satellite.TelemetryAt(seconds)));
    // The first failed write ends the loop early.
    if (log.size() >= kWriteChunk && !WriteChunk(file, log)) break;
  }
  // This writes the remainder that stayed below kWriteChunk.
  WriteChunk(file, log);
  file.close();
  // Errors from the final write or from closing are reported here.
  if (!file) {
    std::fprintf(stderr, "kvt-make-log: %s: %s\n", options.output.c_str(), std::strerror(errno));
    return 2;
  }
  return 0;
}
