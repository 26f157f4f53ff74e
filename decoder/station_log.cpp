#include "decoder/station_log.h"

#include <chrono>

#include "decoder/frame_layout.h"
#include "decoder/kiss_encoding.h"

namespace kvt {
namespace {

// What our receiving station puts before the 0xF0 of a timestamp frame.
constexpr std::uint8_t kTimestampHeader[] = {kTimestampFrame, 0x00, 0x01, kControlUi};

// Digits of a non-negative number, zero-padded to `width`.
std::string Padded(std::int64_t value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) {
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  }
  return text;
}

}  // namespace

std::string ReceptionText(std::int64_t unixMilliseconds) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds{unixMilliseconds}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};

  return "[RX] " + Padded(static_cast<int>(date.year()), 4) + "-" + Padded(static_cast<unsigned>(date.month()), 2) +
         "-" + Padded(static_cast<unsigned>(date.day()), 2) + " " + Padded(clock.hours().count(), 2) + ":" +
         Padded(clock.minutes().count(), 2) + ":" + Padded(clock.seconds().count(), 2) + "." +
         Padded(clock.subseconds().count(), 3) + " UTC";
}

std::vector<std::uint8_t> TimestampFrameBody(std::string_view text) {
  std::vector<std::uint8_t> body(std::begin(kTimestampHeader), std::end(kTimestampHeader));
  body.push_back(kNoLayer3);
  body.insert(body.end(), text.begin(), text.end());
  return body;
}

void AppendReceivedFrame(std::vector<std::uint8_t>& out, std::int64_t unixMilliseconds,
                         std::span<const std::uint8_t> ax25Frame) {
  AppendKissFrame(out, TimestampFrameBody(ReceptionText(unixMilliseconds)));
  std::vector<std::uint8_t> data;
  data.reserve(ax25Frame.size() + 1);
  data.push_back(kDataFrame);
  data.insert(data.end(), ax25Frame.begin(), ax25Frame.end());
  AppendKissFrame(out, data);
}

}  // namespace kvt
