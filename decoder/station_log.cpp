#include "decoder/station_log.h"

#include <chrono>
#include <cstring>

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

// The two digits at `at` (the caller has checked the length); -1 when either is not a digit.
int TwoDigits(const char* at) {
  const unsigned tens = static_cast<unsigned char>(at[0]) - unsigned{'0'};
  const unsigned ones = static_cast<unsigned char>(at[1]) - unsigned{'0'};
  return tens > 9 || ones > 9 ? -1 : static_cast<int>(tens * 10 + ones);
}

// Where the date starts (character 6 of the text, after "[RX] ") and the
// time of day (after "YYYY-MM-DD ").
constexpr std::size_t kDateStart = 5;
constexpr std::size_t kTimeStart = kDateStart + 11;

// "YYYY-MM-DD " at text[kDateStart...] as milliseconds since 1970 to its midnight.
std::optional<std::int64_t> DateMs(std::string_view text) {
  using namespace std::chrono;
  const std::string_view date = text.substr(kDateStart, 11);
  if (date[4] != '-' || date[7] != '-' || date[10] != ' ') return std::nullopt;
  const int yearNumber = Digits(date, 0, 4), monthNumber = Digits(date, 5, 2), dayNumber = Digits(date, 8, 2);
  if (yearNumber < 0 || monthNumber < 0 || dayNumber < 0) return std::nullopt;
  const year_month_day day{year{yearNumber}, month{static_cast<unsigned>(monthNumber)},
                           std::chrono::day{static_cast<unsigned>(dayNumber)}};
  if (!day.ok()) return std::nullopt;
  return duration_cast<milliseconds>(sys_days{day}.time_since_epoch()).count();
}

// "HH:MM:SS" and perhaps a fraction (up to three digits count) at
// text[kTimeStart...], as milliseconds since midnight.
std::optional<std::int64_t> TimeOfDayMs(std::string_view text) {
  const std::string_view time = text.substr(kTimeStart);
  if (time[2] != ':' || time[5] != ':') return std::nullopt;
  const int hour = TwoDigits(&time[0]), minute = TwoDigits(&time[3]), second = TwoDigits(&time[6]);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  int milliseconds = 0;
  if (time.size() > 8 && time[8] == '.') {
    int scale = 100;
    for (std::size_t i = 9; i < time.size() && time[i] >= '0' && time[i] <= '9' && scale > 0; ++i, scale /= 10) {
      milliseconds += (time[i] - '0') * scale;
    }
  }
  return ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + milliseconds;
}

}  // namespace

std::optional<std::int64_t> ReceptionMilliseconds(std::string_view text) {
  if (text.size() < kTimeStart + 8) return std::nullopt;
  const std::optional<std::int64_t> date = DateMs(text);
  const std::optional<std::int64_t> time = TimeOfDayMs(text);
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

std::optional<std::int64_t> ReceptionTimeReader::Read(std::string_view text) {
  static_assert(kDatePartSize == kTimeStart);
  if (text.size() < kTimeStart + 8) return std::nullopt;
  if (!haveDate_ || std::memcmp(text.data(), lastDate_.data(), kDatePartSize) != 0) {
    const std::optional<std::int64_t> date = DateMs(text);
    if (!date) return std::nullopt;
    std::memcpy(lastDate_.data(), text.data(), kDatePartSize);
    haveDate_ = true;
    lastDateMs_ = *date;
  }
  const std::optional<std::int64_t> time = TimeOfDayMs(text);
  if (!time) return std::nullopt;
  return lastDateMs_ + *time;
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
