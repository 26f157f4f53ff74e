#pragma once
// What a stretch of records adds up to: how many, the first and last time,
// and per channel the smallest and largest raw byte and their sum. The
// archive keeps these for every minute, hour and day that holds records, so
// that a chart of a whole mission reads a few thousand of them rather than
// every record. Raw bytes are kept, not values: the values follow from them
// through the decoder's calibration, and sums of bytes are exact.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoder/telemetry_record.h"

namespace kvt {

struct BucketStats {
  struct Channel {
    std::uint8_t minRaw = 255;
    std::uint8_t maxRaw = 0;
    std::uint64_t rawSum = 0;
    friend bool operator==(const Channel&, const Channel&) = default;
  };

  std::uint64_t count = 0;
  std::int64_t firstMs = 0;  // of the records counted; meaningful when count > 0
  std::int64_t lastMs = 0;
  std::array<Channel, kChannelCount> channels{};

  void Add(std::int64_t timeMs, const Payload& payload);
  void Merge(const BucketStats& other);

  // Calibrated as the decoder does; the smallest value comes from the
  // largest byte where a channel's factor is negative.
  double Min(int channel) const;
  double Max(int channel) const;
  double Mean(int channel) const;
  // The same given 1 / count, for a caller that asks for several channels' means and divides once.
  double Mean(int channel, double perRecord) const;

  friend bool operator==(const BucketStats&, const BucketStats&) = default;
};

// The stored form, times relative to the bucket's start; nothing when the
// bytes are no such form.
std::vector<std::uint8_t> EncodeBucket(const BucketStats& stats, std::int64_t bucketStartMs);
std::optional<BucketStats> DecodeBucket(std::span<const std::uint8_t> bytes, std::int64_t bucketStartMs);

}  // namespace kvt
