#pragma once
// One line of a frame export: the reception time, a delimiter, the frame in
// hexadecimal. Telemetry databases export received frames this way, written
// by a CSV writer:
//
//   2024-03-09 07:05:03|A4A4B2A4A6A460AE6C9E...
//
// What a line may hold:
// - the delimiter '|' or ',': the first of the two outside quotes counts,
//   the other is then ordinary text;
// - the time, the frame, then any further fields (today's database exports
//   write "time|frame|observation|observer", the observation often empty),
//   each optionally in double quotes (CSV style, "" inside stands for one ",
//   a line end too: the database quotes a frame that ends with one), with
//   spaces or tabs around them; of four fields or more, a whole number in
//   the third is the observation, never a station; the last other field
//   after the frame that is not empty names the observer, the station that
//   heard the frame;
// - the time in UTC as "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS",
//   with an optional fraction of a second (1 to 9 digits, counted to the
//   millisecond, the rest cut off) and an optional "Z" or "+00:00", in the
//   years 2000 to 2099 as for the frames a station receives live;
// - the frame as hexadecimal digits, either case, spaces, tabs and line
//   ends anywhere around and between them: an AX.25 frame without KISS
//   framing and without its check sequence, 1 to kMaxImportedFrameBytes
//   bytes.
// A line of nothing but spaces and tabs is blank. The caller has taken the
// line end off (a CR before the LF included).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/station_log.h"

namespace kvt {

// The longest line read; a longer one is a bad line. A frame of the longest
// kind takes 1020 hex digits; this leaves room for spaces between them.
inline constexpr std::size_t kMaxExportLineBytes = 64 * 1024;

// The longest frame a log can hold: its data frame (command byte, the frame,
// the closing FEND) must fit the decoder's 512 positions, or the whole log
// would read as "no kiss file".
inline constexpr std::size_t kMaxImportedFrameBytes = kMaxLoggedAx25Bytes;

// Why a line was not read. The texts are in LineProblemText().
enum class LineProblem {
  None,
  TooLong,         // the line is longer than kMaxExportLineBytes
  UnclosedQuote,   // a quoted field has no closing quote
  TextAfterQuote,  // something other than the delimiter follows a closing quote
  NoDelimiter,     // neither '|' nor ','
  BadTime,         // the first field is no time of the forms above
  NoFrame,         // the second field holds no hex digit
  OddHexLength,    // an odd number of hex digits
  NotHex,          // a character that is neither a hex digit nor a space
  FrameTooLong,    // more than kMaxImportedFrameBytes bytes
  TimeOutOfRange,  // a time outside [kEarliestReceptionMs, kLatestReceptionMs)
  // Items of the database's API (import/api_item.h):
  NotAnObject,     // the item is no JSON object
  NoTimestamp,     // no "timestamp" text of the form above
  NoFrameText,     // no "frame" text
  JsonSyntax,      // the JSON is broken here; nothing after it is read
  JsonTooLong,     // a JSON value longer than kMaxJsonValueBytes
};

std::string_view LineProblemText(LineProblem problem);

struct ExportFrame {
  std::int64_t receivedMs = 0;     // milliseconds since 1970-01-01 UTC
  std::vector<std::uint8_t> ax25;  // the frame's bytes
  std::string observer;            // the station that heard it; "" when the export does not say
  std::optional<std::uint64_t> observation = std::nullopt;  // the database's number of the pass that heard it
  friend bool operator==(const ExportFrame&, const ExportFrame&) = default;
};

struct ExportLine {
  enum class Kind { Frame, Header, Blank, Bad };
  Kind kind = Kind::Blank;
  ExportFrame frame;                       // Kind::Frame
  LineProblem problem = LineProblem::None;  // Kind::Bad

  static ExportLine Bad(LineProblem why) { return {Kind::Bad, {}, why}; }
};

// Reads one line. `mayBeHeader`: the line is the first that is not blank, so
// a column header (two fields, the first starting with a letter and holding
// no digit, as "timestamp|frame") is taken as one rather than as a bad line.
ExportLine ParseExportLine(std::string_view line, bool mayBeHeader);

// A time of the forms above, in milliseconds since 1970-01-01 UTC (any year).
std::optional<std::int64_t> ExportTimeMilliseconds(std::string_view text);

// The frame in hexadecimal (spaces, tabs and line ends anywhere around and
// between the digits) into `bytes`; LineProblem::None when it is one.
LineProblem ReadFrameHex(std::string_view text, std::vector<std::uint8_t>& bytes);

// The time of a frame: ExportTimeMilliseconds, and within the years a log
// holds. `problem` says why not.
std::optional<std::int64_t> FrameTime(std::string_view text, LineProblem& problem);

}  // namespace kvt
