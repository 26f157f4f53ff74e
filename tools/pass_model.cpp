/*
 * Simulates a satellite's telemetry over time. The constructor draws a starting orbit phase and an
 * EDAC count. Each TelemetryAt call first steps the random status flags, then derives seven
 * physical values from the sine of the orbit angle plus noise. It converts each value to a raw
 * byte by inverting its channel's calibration and packs those bytes with EDAC and both status
 * bytes. The flags and EDAC persist between calls, so each payload depends on the calls before it.
 */
#include "tools/pass_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "decoder/channels.h"
#include "decoder/frame_layout.h"

namespace kvt::logmaker {
namespace {

// One orbit is 5700 seconds.
constexpr double kOrbitSeconds = 95.0 * 60.0;

// Status byte 1 bits.
constexpr std::uint8_t kTimeOut = 0x80;
constexpr std::uint8_t kValidCommand = 0x40;
constexpr std::uint8_t kScanningRx = 0x20;
constexpr std::uint8_t kRxChannelMask = 0x07;
// Status byte 2 bits.
constexpr std::uint8_t kTxAllowed = 0x40;
constexpr std::uint8_t kTxSelected = 0x20;
constexpr std::uint8_t kTxStatus = 0x08;
constexpr std::uint8_t kCrcError = 0x02;
constexpr std::uint8_t kTlmInProgress = 0x01;

// The raw byte whose calibrated value is nearest to `value`.
std::uint8_t RawFor(int channel, double value) {
  const ChannelInfo& info = Channels[channel];
  const double raw = std::round((value - info.Offset) / info.Factor);
  return static_cast<std::uint8_t>(std::clamp(raw, 0.0, 255.0));
}

}  // namespace

PassModel::PassModel(RandomSource& random)
    : random_(random),
      orbitPhase_(random.Between(0.05, 0.2)),  // early sunlight: the battery is charging
      edac_(static_cast<std::int32_t>(random.Between(200, 4000))) {}

void PassModel::StepStatus() {
  // Each flag flips with a fixed chance on every frame, so a flag keeps its state across several
  // frames.
  if (random_.Chance(0.04)) transmitting_ = !transmitting_;
  if (random_.Chance(0.08)) scanning_ = !scanning_;
  if (scanning_ && random_.Chance(0.5)) rxChannel_ = static_cast<int>(random_.Below(8));
  if (random_.Chance(0.01)) txSelected_ = !txSelected_;
  // EDAC stops at 65535, so it always fits its two payload bytes.
  if (random_.Chance(0.08)) edac_ = std::min(edac_ + 1, 65535);
}

Payload PassModel::TelemetryAt(double seconds) {
  StepStatus();
  // The angle is the phase plus the fraction of the orbit elapsed. For example, phase 0.1 at 0 s
  // gives 0.2π, and sun ≈ 0.59.
  const double angle = 2.0 * std::numbers::pi * (orbitPhase_ + seconds / kOrbitSeconds);
  const double sun = std::sin(angle);  // > 0 in sunlight

  // Before noise, the battery ranges from 11.70 to 12.40 as the sine runs from -1 to 1, and
  // transmitting lowers it by 0.12.
  const double battery = 12.05 + 0.35 * sun - (transmitting_ ? 0.12 : 0.0) + random_.Between(-0.02, 0.02);
  const double current = 180.0 + 70.0 * sun + (transmitting_ ? 160.0 : 0.0) + random_.Between(-9.0, 9.0);
  // The structure warms with a lag behind the sun.
  const double temperature = 10.0 + 6.0 * std::sin(angle - 0.8) + random_.Between(-0.3, 0.3);
  const double txPower = transmitting_ ? 168.0 + random_.Between(-5.0, 5.0) : random_.Between(0.0, 3.0);
  const double rx5 = 5.02 + random_.Between(-0.03, 0.03);
  const double rx85 = 8.48 + random_.Between(-0.05, 0.05);
  const double rx10 = 10.05 - (transmitting_ ? 0.15 : 0.0) + random_.Between(-0.06, 0.06);
  // The values are in channel order 0..6, matching the indices that RawFor and PayloadIndexOf
  // receive.
  const double values[kChannelCount] = {battery, current, temperature, txPower, rx5, rx85, rx10};

  Payload payload{};
  payload[kEdacHighIndex] = static_cast<std::uint8_t>(edac_ >> 8);
  payload[kEdacLowIndex] = static_cast<std::uint8_t>(edac_ & 0xFF);

  // The receive channel fills the low three bits, so values 0..7 fit.
  std::uint8_t low = static_cast<std::uint8_t>(rxChannel_) & kRxChannelMask;
  if (scanning_) low |= kScanningRx;
  if (random_.Chance(0.1)) low |= kValidCommand;
  if (random_.Chance(0.005)) low |= kTimeOut;
  payload[kStatusLowIndex] = low;

  // These two bits are set in every payload.
  std::uint8_t high = kTxAllowed | kTlmInProgress;
  if (transmitting_) high |= kTxStatus;
  if (txSelected_) high |= kTxSelected;
  if (random_.Chance(0.03)) high |= kCrcError;
  payload[kStatusHighIndex] = high;

  for (int c = 0; c < kChannelCount; ++c) {
    const int index = PayloadIndexOf(c);
    // The byte just before each channel's raw byte carries that channel's number.
    payload[index - 1] = static_cast<std::uint8_t>(c);  // the multiplexer's channel number
    payload[index] = RawFor(c, values[c]);
  }
  return payload;
}

}  // namespace kvt::logmaker
