#pragma once
// The satellite's boot loader as a receiving station hears it: battery,
// current and temperature drift along the orbit, the transmitter keys on and
// off, status bits change now and then, the EDAC counter creeps up.

#include <cstdint>

#include "decoder/telemetry_record.h"
#include "tools/random_source.h"

namespace kvt::logmaker {

class PassModel {
 public:
  explicit PassModel(RandomSource& random);

  // The payload of the telemetry frame sent `seconds` after the log starts.
  // Calls must come in time order.
  Payload TelemetryAt(double seconds);

 private:
  void StepStatus();

  RandomSource& random_;
  double orbitPhase_;              // where in its orbit the satellite is when the log starts
  std::int32_t edac_;
  bool transmitting_ = true;
  bool scanning_ = false;
  int rxChannel_ = 1;
  bool txSelected_ = false;
};

}  // namespace kvt::logmaker
