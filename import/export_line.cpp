/*
 * Reads one line of a frame export into an ExportLine, and gives the time and hex readers that
 * import/api_item.cpp reuses. ParseExportLine splits the line with SplitFields and may take it as
 * a column header. It then reads the time with FrameTime (ExportTimeMilliseconds plus the range
 * check), the frame with ReadFrameHex, and an observation and observer from the remaining fields.
 * The first problem met returns a bad line, whose text comes from one table indexed by the enum.
 */
#include "import/export_line.h"

#include <array>
#include <charconv>
#include <string>

#include "base/utc_time.h"
#include "decoder/station_log.h"

namespace kvt {
namespace {

// Indexed by the LineProblem value, so its order must follow the enum's, and a new problem needs
// its text at the same place.
constexpr std::array<std::string_view, 16> kProblemTexts = {
    "",                                           // None
    "a line longer than 65536 bytes",             // TooLong
    "a quote is not closed",                      // UnclosedQuote
    "text after a closing quote",                 // TextAfterQuote
    "no '|' or ',' between time and frame",       // NoDelimiter
    "no time of the form YYYY-MM-DD HH:MM:SS",    // BadTime
    "no frame bytes",                             // NoFrame
    "an odd number of hex digits",                // OddHexLength
    "a character that is no hex digit",           // NotHex
    "a frame longer than 510 bytes",              // FrameTooLong
    "a time outside the years 2000 to 2099",      // TimeOutOfRange
    "an item that is no JSON object",             // NotAnObject
    "no \"timestamp\" of the form YYYY-MM-DDTHH:MM:SSZ",  // NoTimestamp
    "no \"frame\" in hexadecimal",                // NoFrameText
    "broken JSON, nothing after it read",         // JsonSyntax
    "a JSON value longer than 65536 bytes, nothing after it read",  // JsonTooLong
};
static_assert(kProblemTexts.size() == static_cast<std::size_t>(LineProblem::JsonTooLong) + 1);
// The texts spell out 510 and 65536, so changing either limit means changing them too.
static_assert(kMaxImportedFrameBytes == 510 && kMaxExportLineBytes == 65536, "the texts name the limits");

// What a time may carry after its seconds and fraction: UTC, said or not.
constexpr std::string_view kTimeZoneSuffixes[] = {"", "Z", "+00:00"};
// "YYYY-MM-DD HH:MM:SS"
constexpr std::size_t kDateTimeLength = 19;
constexpr std::size_t kDateTimeSeparator = 10;
constexpr std::size_t kMaxFractionDigits = 9;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Around and between a frame's digits: the database keeps frames as text files that may end with a line end.
bool IsFrameSpace(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value of a hex digit, -1 for any other character.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

struct Fields {
  std::vector<std::string> values;
  LineProblem problem = LineProblem::None;
};

// The line's fields, CSV style. `delimiter` is 0 until the first '|' or ','
// outside quotes fixes it.
Fields SplitFields(std::string_view line) {
  Fields fields;
  char delimiter = 0;
  // Before any delimiter both '|' and ',' end a field; after the first only that character does,
  // so 'a|b,c' gives the fields 'a' and 'b,c'.
  const auto isDelimiter = [&](char c) { return delimiter == 0 ? (c == '|' || c == ',') : c == delimiter; };
  std::size_t at = 0;
  for (;;) {
    at = SkipBlanks(line, at);
    std::string value;
    if (at < line.size() && line[at] == '"') {
      for (++at;; ++at) {
        if (at == line.size()) return {{}, LineProblem::UnclosedQuote};
        if (line[at] != '"') {
          value += line[at];
        } else if (at + 1 < line.size() && line[at + 1] == '"') {
          value += '"';
          ++at;
        } else {
          break;
        }
      }
      at = SkipBlanks(line, at + 1);
      if (at < line.size() && !isDelimiter(line[at])) return {{}, LineProblem::TextAfterQuote};
    } else {
      const std::size_t start = at;
      while (at < line.size() && !isDelimiter(line[at])) ++at;
      value = TrimEnd(line.substr(start, at - start));
    }
    fields.values.push_back(std::move(value));
    // A delimiter at the very end still yields one more, empty, field on the next pass.
    if (at == line.size()) return fields;
    delimiter = line[at++];
  }
}

// The database's observation number: digits only.
std::optional<std::uint64_t> ObservationNumber(std::string_view field) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  // from_chars takes no sign, so '+1' and '-1' fail, as do a number too large for 64 bits and any
  // trailing text.
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return number;
}

// A column header's first field: a word, no number ("timestamp", "Time (UTC)").
bool IsHeaderField(std::string_view field) {
  // 'Time (UTC)' passes; '2024-03-09' fails at its first character and 'col1' at its digit.
  if (field.empty() || !IsLetter(field.front())) return false;
  for (const char c : field) {
    if (IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

LineProblem ReadFrameHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
  std::size_t digits = 0;
  int high = 0;
  // Spaces and line ends may fall even between the two digits of one byte: '4 A' still gives 0x4A.
  for (const char c : text) {
    if (IsFrameSpace(c)) continue;
    const int value = HexValue(c);
    if (value < 0) return LineProblem::NotHex;
    // Each even-counted digit is held as the high nibble and the next completes the byte, so '4a'
    // gives 4*16+10 = 74.
    if (digits++ % 2 == 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
    }
  }
  if (digits == 0) return LineProblem::NoFrame;
  if (digits % 2 != 0) return LineProblem::OddHexLength;
  // The length is checked only after the whole text is read, and it counts any bytes already in
  // `bytes`.
  if (bytes.size() > kMaxImportedFrameBytes) return LineProblem::FrameTooLong;
  return LineProblem::None;
}

namespace {

}  // namespace

std::string_view LineProblemText(LineProblem problem) { return kProblemTexts[static_cast<std::size_t>(problem)]; }

std::optional<std::int64_t> ExportTimeMilliseconds(std::string_view text) {
  if (text.size() < kDateTimeLength) return std::nullopt;
  if (text[kDateTimeSeparator] != ' ' && text[kDateTimeSeparator] != 'T') return std::nullopt;
  std::size_t end = kDateTimeLength;
  // A fraction is a dot and 1 to 9 digits: for '2024-03-10T09:53:03.5Z' end moves from 19 to 21,
  // leaving 'Z' as the suffix.
  if (end < text.size() && text[end] == '.') {
    const std::size_t digitsStart = ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::size_t digits = end - digitsStart;
    if (digits == 0 || digits > kMaxFractionDigits) return std::nullopt;
  }
  bool knownSuffix = false;
  // What follows must equal one of the suffixes exactly, so a trailing blank or '+01:00' fails.
  for (const std::string_view suffix : kTimeZoneSuffixes) knownSuffix = knownSuffix || text.substr(end) == suffix;
  if (!knownSuffix) return std::nullopt;

  return DateTimeMilliseconds(text.substr(0, end), " T");
}

std::optional<std::int64_t> FrameTime(std::string_view text, LineProblem& problem) {
  const auto time = ExportTimeMilliseconds(text);
  if (!time) {
    problem = LineProblem::BadTime;
    return std::nullopt;
  }
  if (*time < static_cast<std::int64_t>(kEarliestReceptionMs) || *time >= static_cast<std::int64_t>(kLatestReceptionMs)) {
    problem = LineProblem::TimeOutOfRange;
    return std::nullopt;
  }
  return time;
}

ExportLine ParseExportLine(std::string_view line, bool mayBeHeader) {
  if (SkipBlanks(line, 0) == line.size()) return ExportLine{};

  const Fields fields = SplitFields(line);
  if (fields.problem != LineProblem::None) return ExportLine::Bad(fields.problem);
  if (fields.values.size() < 2) return ExportLine::Bad(LineProblem::NoDelimiter);
  // The header test comes before the time is read, so a first line such as 'timestamp|frame' is
  // not counted bad.
  if (mayBeHeader && IsHeaderField(fields.values[0])) return ExportLine{ExportLine::Kind::Header, {}, {}};

  ExportLine parsed;
  LineProblem problem = LineProblem::None;
  const auto time = FrameTime(fields.values[0], problem);
  if (!time) return ExportLine::Bad(problem);
  parsed.frame.receivedMs = *time;
  if (problem = ReadFrameHex(fields.values[1], parsed.frame.ax25); problem != LineProblem::None) return ExportLine::Bad(problem);
  std::size_t firstNaming = 2;  // the first field that may name the observer
  // An observation is looked for only with four fields or more: in 'time|frame|123' the 123 names
  // the observer.
  if (fields.values.size() >= 4) {
    parsed.frame.observation = ObservationNumber(fields.values[2]);
    if (parsed.frame.observation) firstNaming = 3;
  }
  // Walks from the last field back to firstNaming and takes the first one that is not empty: for
  // 'time|frame|123|' the observation is 123 and the observer stays empty.
  for (std::size_t i = fields.values.size(); i-- > firstNaming;) {
    if (!fields.values[i].empty()) {
      parsed.frame.observer = fields.values[i];
      break;
    }
  }
  parsed.kind = ExportLine::Kind::Frame;
  return parsed;
}

}  // namespace kvt
