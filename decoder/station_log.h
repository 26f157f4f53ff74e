#pragma once
// How our station writes what it hears into a log: for every frame received,
// a timestamp frame with the reception time as text, then the frame itself
// as a KISS data frame. Live reception, imported frames and the log
// generator all write logs this way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/frame_layout.h"

namespace kvt {

// The reception times logs hold in binary form: [2000-01-01, 2100-01-01) UTC, in milliseconds.
inline constexpr std::uint64_t kEarliestReceptionMs = 946684800000;
inline constexpr std::uint64_t kLatestReceptionMs = 4102444800000;

// "[RX] 2008-03-29 14:22:31.250 UTC" for a time in milliseconds since
// 1970-01-01 UTC.
std::string ReceptionText(std::int64_t unixMilliseconds);

// Where the parts of a timestamp text stand (from 0), as ReceptionText writes
// them and as every view and reader takes them from any log's texts.
inline constexpr std::size_t kTimestampDateTime = 5;         // "2008-03-29 14:22:31.250 UTC"
inline constexpr std::size_t kTimestampDateTimeLength = 28;
inline constexpr std::size_t kTimestampClock = 16;           // "14:22:31"
inline constexpr std::size_t kTimestampClockLength = 8;

// The date, time and time zone of a timestamp text (what follows "[RX] "),
// and its HH:MM:SS; each cut where the text ends, empty when it ends before.
std::string_view TimestampDateTime(std::string_view timestampText);
std::string_view TimestampClock(std::string_view timestampText);

// The reception time a timestamp text carries, in milliseconds since
// 1970-01-01 UTC: its characters 6 on read as "YYYY-MM-DD HH:MM:SS", with an
// optional fraction of a second (".2", ".25", ".250"); what follows is not
// examined. Nothing when they are no valid date and time.
std::optional<std::int64_t> ReceptionMilliseconds(std::string_view timestampText);

// ReceptionMilliseconds for a long run of texts, as a chart of a whole log
// asks: the texts of one log mostly share their date, so the last date's
// day count is kept and only the time of day is read again.
class ReceptionTimeReader {
 public:
  std::optional<std::int64_t> Read(std::string_view timestampText);

  // "[RX] YYYY-MM-DD ": the part of a text that names the date.
  static constexpr std::size_t kDatePartSize = kTimestampClock;

 private:
  std::array<char, kDatePartSize> lastDate_{};  // the date part last read, and its midnight
  bool haveDate_ = false;
  std::int64_t lastDateMs_ = 0;
};

// A timestamp frame's body: command 9, the header bytes our station writes
// (00 01 03), 0xF0, the text.
std::vector<std::uint8_t> TimestampFrameBody(std::string_view text);

// The longest AX.25 frame a log frame holds: its 512 positions less the
// command byte and the closing FEND (escapes take no room of their own).
inline constexpr std::size_t kMaxLoggedAx25Bytes = kFrameCapacity - 2;

// The timestamp frame of `unixMilliseconds`, then `ax25Frame` (an AX.25
// frame without its check sequence) as a data frame, both KISS-framed.
void AppendReceivedFrame(std::vector<std::uint8_t>& out, std::int64_t unixMilliseconds,
                         std::span<const std::uint8_t> ax25Frame);

}  // namespace kvt
