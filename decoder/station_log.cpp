/*
 * Converts between reception times and the timestamp text a log holds, and writes a received frame
 * as a timestamp frame followed by a data frame. ReceptionTimeReader keeps the last date part it
 * parsed and its midnight, so a run of texts sharing a date re-reads only the clock.
 */
#include "decoder/station_log.h"

#include <cstring>

#include "base/utc_time.h"
#include "decoder/frame_layout.h"
#include "decoder/kiss_encoding.h"

namespace kvt {
namespace {

// What our receiving station puts before the 0xF0 of a timestamp frame.
constexpr std::uint8_t kTimestampHeader[] = {kTimestampFrame, 0x00, 0x01, kControlUi};

}  // namespace

std::optional<std::int64_t> ReceptionMilliseconds(std::string_view text) {
  if (text.size() < kTimestampDateTime) return std::nullopt;
  return DateTimeMilliseconds(text.substr(kTimestampDateTime));
}

std::optional<std::int64_t> ReceptionTimeReader::Read(std::string_view text) {
  // The date part "[RX] YYYY-MM-DD " is 16 bytes, so its last byte, index 15, must be the space
  // before the clock.
  if (text.size() < kDatePartSize || text[kDatePartSize - 1] != ' ') return std::nullopt;
  // The date is parsed again only when these 16 bytes differ from the cached ones, or when no date
  // has been kept yet.
  if (!haveDate_ || std::memcmp(text.data(), lastDate_.data(), kDatePartSize) != 0) {
    const std::optional<std::int64_t> date = DateMilliseconds(text.substr(kTimestampDateTime));
    if (!date) return std::nullopt;
    std::memcpy(lastDate_.data(), text.data(), kDatePartSize);
    haveDate_ = true;
    lastDateMs_ = *date;
  }
  // The clock starts at index 16; its milliseconds are added to the cached midnight.
  const std::optional<std::int64_t> time = TimeOfDayMilliseconds(text.substr(kTimestampClock));
  if (!time) return std::nullopt;
  return lastDateMs_ + *time;
}

std::string_view TimestampDateTime(std::string_view text) {
  // A text ending at index 5 or earlier gives an empty view; a shorter tail is cut by substr
  // rather than refused.
  if (text.size() <= kTimestampDateTime) return {};
  return text.substr(kTimestampDateTime, kTimestampDateTimeLength);
}

std::string_view TimestampClock(std::string_view text) {
  if (text.size() <= kTimestampClock) return {};
  return text.substr(kTimestampClock, kTimestampClockLength);
}

std::string ReceptionText(std::int64_t unixMilliseconds) { return "[RX] " + TableTime(unixMilliseconds) + " UTC"; }

std::vector<std::uint8_t> TimestampFrameBody(std::string_view text) {
  std::vector<std::uint8_t> body(std::begin(kTimestampHeader), std::end(kTimestampHeader));
  body.push_back(kNoLayer3);
  body.insert(body.end(), text.begin(), text.end());
  return body;
}

void AppendReceivedFrame(std::vector<std::uint8_t>& out, std::int64_t unixMilliseconds,
                         std::span<const std::uint8_t> ax25Frame) {
  // The timestamp frame comes first, since it carries the time of the frame written after it.
  AppendKissFrame(out, TimestampFrameBody(ReceptionText(unixMilliseconds)));
  std::vector<std::uint8_t> data;
  // One extra byte for the data command that precedes the AX.25 bytes.
  data.reserve(ax25Frame.size() + 1);
  data.push_back(kDataFrame);
  data.insert(data.end(), ax25Frame.begin(), ax25Frame.end());
  AppendKissFrame(out, data);
}

}  // namespace kvt
