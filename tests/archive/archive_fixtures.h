/*
 * Builds test data for the archive: numbered payloads whose bytes follow from one integer,
 * receptions of a payload's telemetry frame, and a generated pass whose log bytes, times and
 * payloads line up index by index, so a test can compare what the archive holds with what was
 * logged.
 */
#pragma once
// Receptions and logs for the archive's tests.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "decoder/station_log.h"
#include "tools/frame_kit.h"
#include "tools/pass_model.h"
#include "tools/random_source.h"

namespace kvt::archivetest {

// 2024-01-01 00:00:00 UTC.
inline constexpr std::int64_t kJan2024 = 1704067200000;

inline Payload PayloadNumber(int n) {
  // Bytes are taken modulo 256: n = 300 gives 44 and 1 for the second and third arguments and data
  // 44, 132, 220, 52, then 1, 2, 3.
  return logmaker::TelemetryPayload(n, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                    {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 3),
                                     static_cast<std::uint8_t>(n * 5), static_cast<std::uint8_t>(n * 7), 1, 2, 3});
}

inline Reception ReceptionOf(const Payload& payload, std::optional<std::int64_t> timeMs, std::string station,
                             std::string source = "test", std::int64_t offset = 0) {
  // The frame is the AX.25 telemetry frame built from the payload; offset is kept as the record's
  // slot.
  return Reception{timeMs, logmaker::TelemetryAx25(payload), std::move(station), std::move(source), offset};
}

// A pass as a station logs it: a telemetry frame every 4 to 6 s from
// `startMs`, each after its timestamp frame; the payloads and their times.
struct GeneratedPass {
  std::vector<std::uint8_t> log;
  std::vector<std::int64_t> times;
  std::vector<Payload> payloads;
};

// The same seed always gives the same pass, since every gap and payload comes from the seeded
// source.
inline GeneratedPass MakePass(std::uint64_t seed, int frames, std::int64_t startMs, std::int64_t shiftMs = 0) {
  logmaker::RandomSource random(seed);
  logmaker::PassModel model(random);
  GeneratedPass pass;
  double seconds = 0;
  for (int i = 0; i < frames; ++i) {
    seconds += random.Between(4.0, 6.0);
    // Seconds add up, so the first frame lands 4 to 6 s after startMs: a 5.0 s first gap gives
    // kJan2024 + 5000.
    const std::int64_t ms = startMs + static_cast<std::int64_t>(seconds * 1000);
    const Payload payload = model.TelemetryAt(seconds);
    // shiftMs moves the logged and recorded times only; the model's payloads still follow the
    // unshifted seconds.
    AppendReceivedFrame(pass.log, ms + shiftMs, logmaker::TelemetryAx25(payload));
    pass.times.push_back(ms + shiftMs);
    pass.payloads.push_back(payload);
  }
  return pass;
}

}  // namespace kvt::archivetest
