#pragma once
// Seeded random numbers that give the same log for the same seed on every
// machine (the standard distributions may differ between libraries).

#include <cstdint>
#include <random>

namespace kvt::logmaker {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [low, high).
  double Between(double low, double high) {
    const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    return low + (high - low) * unit;
  }
  // Uniform in 0..count-1.
  std::uint64_t Below(std::uint64_t count) { return count == 0 ? 0 : engine_() % count; }
  bool Chance(double probability) { return Between(0.0, 1.0) < probability; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace kvt::logmaker
