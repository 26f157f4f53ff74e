/*
 * Sums a stretch of records into a count, a first and last time, and per channel the smallest,
 * largest and summed raw byte. Merge folds one stretch into another, which builds wider buckets
 * from narrower ones; merging gives the same result as adding every record to one bucket. Min, Max
 * and Mean turn raw bytes into calibrated values. EncodeBucket and DecodeBucket pack a bucket into
 * a fixed-size little-endian blob, with times kept relative to the bucket's start.
 */
#include "archive/bucket_stats.h"

#include <algorithm>

#include "decoder/channels.h"

namespace kvt {
namespace {

// count, first and last (ms after the start), then per channel min, max, sum.
constexpr std::size_t kChannelBytes = 1 + 1 + 8;
// The seven channels that kInfluxChannelFields lists give 12 + 7 × 10 = 82 bytes.
constexpr std::size_t kEncodedSize = 4 + 4 + 4 + kChannelCount * kChannelBytes;

// Writes the low `bytes` bytes, least significant first; higher bits are lost. A 4-byte time
// offset therefore holds at most 4294967295 ms, about 49.7 days after the start.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Advances `in` past what it read, so successive calls walk the blob field by field.
std::uint64_t GetLittleEndian(const std::uint8_t*& in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(*in++) << (8 * i);
  return value;
}

}  // namespace

void BucketStats::Add(std::int64_t timeMs, const Payload& payload) {
  // While count is 0, firstMs and lastMs hold 0 rather than a time, so the first record sets both.
  if (count == 0 || timeMs < firstMs) firstMs = timeMs;
  if (count == 0 || timeMs > lastMs) lastMs = timeMs;
  ++count;
  for (int c = 0; c < kChannelCount; ++c) {
    const std::uint8_t raw = payload[PayloadIndexOf(c)];
    Channel& channel = channels[c];
    // The starting values 255 and 0 make the first byte both the minimum and the maximum.
    channel.minRaw = std::min(channel.minRaw, raw);
    channel.maxRaw = std::max(channel.maxRaw, raw);
    channel.rawSum += raw;
  }
}

void BucketStats::Merge(const BucketStats& other) {
  // An empty bucket's times mean nothing, so it must not touch firstMs or lastMs.
  if (other.count == 0) return;
  if (count == 0 || other.firstMs < firstMs) firstMs = other.firstMs;
  if (count == 0 || other.lastMs > lastMs) lastMs = other.lastMs;
  count += other.count;
  for (int c = 0; c < kChannelCount; ++c) {
    channels[c].minRaw = std::min(channels[c].minRaw, other.channels[c].minRaw);
    channels[c].maxRaw = std::max(channels[c].maxRaw, other.channels[c].maxRaw);
    channels[c].rawSum += other.channels[c].rawSum;
  }
}

double BucketStats::Min(int channel) const {
  const Channel& raw = channels[channel];
  return ChannelValue(channel, Channels[channel].Factor < 0 ? raw.maxRaw : raw.minRaw);
}

double BucketStats::Max(int channel) const {
  const Channel& raw = channels[channel];
  return ChannelValue(channel, Channels[channel].Factor < 0 ? raw.minRaw : raw.maxRaw);
}

double BucketStats::Mean(int channel) const {
  if (count == 0) return 0.0;
  // Averages the raw bytes first, then applies Factor and Offset once. For example, a sum of 300
  // over a count of 3 gives raw 100, and the result is 100 × Factor + Offset.
  const double meanRaw = static_cast<double>(channels[channel].rawSum) / static_cast<double>(count);
  return meanRaw * Channels[channel].Factor + Channels[channel].Offset;
}

double BucketStats::Mean(int channel, double perRecord) const {
  if (count == 0) return 0.0;
  // `perRecord` is the caller's 1 / count, so a multiplication stands in for the division.
  const double meanRaw = static_cast<double>(channels[channel].rawSum) * perRecord;
  return meanRaw * Channels[channel].Factor + Channels[channel].Offset;
}

std::vector<std::uint8_t> EncodeBucket(const BucketStats& stats, std::int64_t bucketStartMs) {
  std::vector<std::uint8_t> out;
  out.reserve(kEncodedSize);
  PutLittleEndian(out, stats.count, 4);
  // This holds only for firstMs and lastMs at or after bucketStartMs and under 2^32 ms after it;
  // otherwise the offset decodes as another time.
  PutLittleEndian(out, static_cast<std::uint64_t>(stats.firstMs - bucketStartMs), 4);
  PutLittleEndian(out, static_cast<std::uint64_t>(stats.lastMs - bucketStartMs), 4);
  for (const BucketStats::Channel& channel : stats.channels) {
    out.push_back(channel.minRaw);
    out.push_back(channel.maxRaw);
    PutLittleEndian(out, channel.rawSum, 8);
  }
  return out;
}

std::optional<BucketStats> DecodeBucket(std::span<const std::uint8_t> bytes, std::int64_t bucketStartMs) {
  // Any other length gives nothing, so a short blob is never read past its end.
  if (bytes.size() != kEncodedSize) return std::nullopt;
  const std::uint8_t* in = bytes.data();
  BucketStats stats;
  stats.count = GetLittleEndian(in, 4);
  stats.firstMs = bucketStartMs + static_cast<std::int64_t>(GetLittleEndian(in, 4));
  stats.lastMs = bucketStartMs + static_cast<std::int64_t>(GetLittleEndian(in, 4));
  for (BucketStats::Channel& channel : stats.channels) {
    channel.minRaw = *in++;
    channel.maxRaw = *in++;
    channel.rawSum = GetLittleEndian(in, 8);
  }
  return stats;
}

}  // namespace kvt
