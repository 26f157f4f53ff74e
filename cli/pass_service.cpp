/*
 * Runs the pass-by-pass reception service. Each round reloads the element sets, asks for the next
 * reception window over the station's place, announces it, sleeps until the window starts, then
 * runs one live reception that ends when the window closes. ServiceClock supplies every time the
 * loop uses: either the system clock or a scaled steady clock set by the test variable. Its
 * SleepUntil polls the stop signal, so a signal ends a wait within about 0.2 s of real time.
 * LoadHistory runs once before the loop, so bad input fails with status 2, and again each round,
 * so later changes count; failures inside the loop only delay the next look by an hour.
 */
#include "cli/pass_service.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "archive/archive_store.h"
#include "base/program.h"
#include "cli/live_reception.h"
#include "cli/stop_signals.h"
#include "orbit/element_history.h"
#include "orbit/pass_schedule.h"
#include "orbit/place.h"
#include "orbit/window_place.h"

namespace kvt::cli {
namespace {

// An element file is read again before each pass; a satellite's are a few kB.
constexpr std::size_t kLargestElementFile = 64 * 1024 * 1024;
// When no element set can be read, or no pass comes in the days looked at, the next look.
constexpr double kLookAgainS = 3600;

// The service's clock: the system's, or the test's faster one.
class ServiceClock {
 public:
  ServiceClock() {
    const char* given = std::getenv("ZEVORIN_KVT_TEST_CLOCK");
    if (given == nullptr) return;
    std::istringstream numbers(given);
    double start = 0, scale = 0;
    // Both numbers must parse and be positive; otherwise start_ stays empty and the clock is the
    // system's with scale 1.
    if (numbers >> start >> scale && start > 0 && scale > 0) {
      start_ = start;
      scale_ = scale;
    }
  }
  orbit::UnixTime Now() const {
    if (!start_) {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    // Sky time is the start plus the scale times real seconds since construction: with start 1000
    // and scale 60, Now() is 1120 two real seconds later.
    return *start_ + scale_ * std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
  }
  // Sleeps until `t` of this clock, or a stop signal; false when stopped.
  bool SleepUntil(orbit::UnixTime t) const {
    while (StopSignal() == 0) {
      // Dividing by the scale turns remaining sky seconds into real seconds: 600 sky seconds at
      // scale 60 are 10 s of sleep, taken in 0.2 s slices so a stop signal is noticed soon.
      const double left = (t - Now()) / scale_;
      if (left <= 0) return true;
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.2)));
    }
    // Reached only when the loop saw a stop signal.
    return false;
  }

 private:
  std::optional<double> start_;
  double scale_ = 1;
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

// The element sets as they are now: of the file, or of the archive.
std::optional<orbit::ElementHistory> LoadHistory(const CommandLine::Live& live, const RunSettings& settings,
                                                 std::string& error) {
  std::vector<orbit::ElementSet> sets;
  if (live.duringPasses->tle) {
    const std::string& path = *live.duringPasses->tle;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char chunk[65536];
    // The gcount test keeps the last partial chunk, whose read fails but still delivers bytes.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
      text.append(chunk, static_cast<std::size_t>(file.gcount()));
      // Reading stops once the limit is passed, so an oversized file is never read whole.
      if (text.size() > kLargestElementFile) break;
    }
    // eof is set only when reading reached the end, so an unopenable or failed file is rejected
    // here, as is one over the limit.
    if (!file.eof() || text.size() > kLargestElementFile) {
      error = path + ": cannot be read as an element file";
      return std::nullopt;
    }
    orbit::ElementFileReading reading = orbit::ParseElementFile(text);
    if (!reading.error.empty()) {
      error = path + ": " + reading.error;
      return std::nullopt;
    }
    sets = std::move(reading.sets);
  } else {
    std::vector<StoredElementSet> stored;
    // The archive reports its own problem through `error`; a non-empty text means failure.
    if (error = settings.archive->ElementSets(live.norad, stored); !error.empty()) return std::nullopt;
    for (const StoredElementSet& one : stored) {
      // Stored sets the parser does not accept are skipped without a message.
      if (auto reading = orbit::ParseElementSet(one.line1, one.line2, one.name); reading.set) {
        sets.push_back(*reading.set);
      }
    }
  }
  // With --norad, sets of other satellites are dropped, from the file and from the archive alike.
  if (live.norad) std::erase_if(sets, [&](const orbit::ElementSet& set) { return set.norad != *live.norad; });
  if (sets.empty()) {
    error = "no element set" + (live.norad ? " of satellite " + std::to_string(*live.norad) : std::string()) +
            (live.duringPasses->tle ? " in " + *live.duringPasses->tle
                                    : " in the archive (zevorin-kvt-archive tle add FILE or tle sync)");
    return std::nullopt;
  }
  const long first = sets.front().norad;
  // After filtering, every set must have the same number; without --norad, a file holding two
  // satellites is rejected.
  if (std::any_of(sets.begin(), sets.end(), [&](const orbit::ElementSet& set) { return set.norad != first; })) {
    error = "element sets of several satellites: choose one with --norad N";
    return std::nullopt;
  }
  // ElementHistory::Of reports its problem through `error`; an empty history counts as failure.
  orbit::ElementHistory history = orbit::ElementHistory::Of(std::move(sets), error);
  if (history.Empty()) return std::nullopt;
  return history;
}

// Rounds to the nearest minute: 89 s gives 1.98, so "1 min"; 90 s gives exactly 2, so "2 min".
std::string Minutes(double seconds) { return std::to_string(static_cast<long>(seconds / 60 + 0.5)) + " min"; }

}  // namespace

int ReceiveDuringPasses(const CommandLine::Live& live, const RunSettings& settings, OutputStream& out) {
  const CommandLine::Live::DuringPasses& rules = *live.duringPasses;
  // Without --position, the place the window keeps (its sharing settings' position).
  std::optional<orbit::Place> place = orbit::WindowStationPlace();
  // A given --position replaces the window's place, and a bad one exits with 2 even when the
  // window has a place.
  if (live.position) {
    const orbit::PlaceReading given = orbit::ParsePlace(*live.position);
    if (!given.place) {
      Say("--position: " + given.error);
      return 2;
    }
    place = given.place;
  }
  if (!place) {
    Say("--during-passes needs the station's place: --position LAT,LON[,ALT_M], or the position of the window's "
        "Settings → Share Frames");
    return 2;
  }
  if (!rules.tle && !settings.archive) {
    Say("--during-passes needs element sets: --tle FILE, or --archive with sets kept by zevorin-kvt-archive tle");
    return 2;
  }
  ::mkdir(rules.recordDir.c_str(), 0777);  // an existing one is fine; one that cannot be made fails at the log
  std::string error;
  // This load only validates the input; its result is dropped because each round loads again.
  if (!LoadHistory(live, settings, error)) {
    Say(error);
    return 2;
  }
  const ServiceClock clock;
  const orbit::ScheduleRules schedule{rules.minElevationDeg, rules.marginS};
  std::string lastProblem;
  while (StopSignal() == 0) {
    // New element sets (a sync by another program, a changed file) count from the next pass on.
    const auto history = LoadHistory(live, settings, error);
    if (!history) {
      // A problem is said once and not repeated until its text changes or a load succeeds.
      if (error != lastProblem) Say(error + "; looking again in an hour");
      lastProblem = error;
      // A stop during this sleep is caught by the loop condition.
      clock.SleepUntil(clock.Now() + kLookAgainS);
      continue;
    }
    lastProblem.clear();
    const orbit::UnixTime now = clock.Now();
    const auto window = orbit::NextReceptionWindow(*history, *place, now, schedule);
    if (!window) {
      Say("no pass above " + std::to_string(static_cast<int>(rules.minElevationDeg)) +
          "° in the next two days; looking again in an hour");
      clock.SleepUntil(now + kLookAgainS);
      continue;
    }
    const orbit::Pass& pass = window->pass;
    // Each pass gets its own log in the record directory, named after its rise time.
    const std::string log = rules.recordDir + "/" + orbit::PassLogName(pass.aos);
    Say("next pass: rises " + orbit::UtcText(pass.aos) + ", " + std::to_string(static_cast<int>(pass.maxElevationDeg + 0.5)) +
        "° high, sets " + orbit::UtcText(pass.los) + (window->start > now ? "; receiving in " + Minutes(window->start - now)
                                                                         : "; receiving now") +
        " into " + log);
    // Flushed so the announcement is visible during what may be a long wait.
    out.Flush();
    // A stop while waiting leaves before any reception starts.
    if (!clock.SleepUntil(window->start)) break;
    // A copy of the options, with the record path set to this pass's log; the caller's options
    // stay unchanged.
    CommandLine::Live one = live;
    one.record = log;
    // The reception is told to stop once the service clock reaches the window's end.
    const int status = ReceiveLive(one, settings, out, nullptr, [&] { return clock.Now() >= window->end; });
    // A stop during the reception ends the service without a failure message.
    if (StopSignal() != 0) break;
    if (status != 0) Say("the pass rising " + orbit::UtcText(pass.aos) + " could not be received; waiting for the next");
    // Whatever became of it, the next look starts after this window.
    clock.SleepUntil(window->end);
  }
  // A stop signal is the only way out of the loop, and it gives status 0.
  return 0;
}

}  // namespace kvt::cli
