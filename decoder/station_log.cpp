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

// The number written by `count` digits at text[at...]; -1 when they are not all digits.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Where the date starts: character 6 of the text, after "[RX] ".
constexpr std::size_t kDateStart = 5;

}  // namespace

std::optional<std::int64_t> ReceptionMilliseconds(std::string_view text) {
  using namespace std::chrono;
  if (text.size() < kDateStart + 19) return std::nullopt;
  const std::string_view when = text.substr(kDateStart);
  constexpr struct {
    std::size_t at;
    char ch;
  } kMarks[] = {{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}};
  for (const auto& mark : kMarks) {
    if (when[mark.at] != mark.ch) return std::nullopt;
  }
  const int yearNumber = Digits(when, 0, 4), monthNumber = Digits(when, 5, 2), dayNumber = Digits(when, 8, 2);
  const int hour = Digits(when, 11, 2), minute = Digits(when, 14, 2), second = Digits(when, 17, 2);
  if (yearNumber < 0 || monthNumber < 0 || dayNumber < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  const year_month_day date{year{yearNumber}, month{static_cast<unsigned>(monthNumber)},
                            day{static_cast<unsigned>(dayNumber)}};
  if (!date.ok()) return std::nullopt;

  // An optional fraction: up to three digits count, as milliseconds.
  int milliseconds = 0;
  if (when.size() > 19 && when[19] == '.') {
    int scale = 100;
    for (std::size_t i = 20; i < when.size() && when[i] >= '0' && when[i] <= '9'; ++i, scale /= 10) {
      milliseconds += (when[i] - '0') * scale;
      if (scale == 1) break;
    }
  }
  const auto time = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} + std::chrono::milliseconds{milliseconds};
  return time.time_since_epoch().count();
}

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
