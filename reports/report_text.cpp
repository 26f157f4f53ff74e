#include "reports/report_text.h"

#include <cassert>

#include "decoder/channels.h"
#include "decoder/number_format.h"

namespace kvt {
namespace {

// Characters 6 to 28 of the timestamp (23 from the sixth), fewer or none when shorter.
constexpr std::size_t kCsvTimestampStart = 5;
constexpr std::size_t kCsvTimestampLength = 23;

void AddLine(std::string& out, std::string_view line) {
  out += line;
  out += kLineEnd;
}

}  // namespace

bool BitIsSet(std::int32_t value, int n) {
  assert(n >= 0 && n <= 31);
  if (n == 31) return value < 0;
  return (value & (std::int32_t{1} << n)) != 0;
}

std::string BitString(std::int32_t b) {
  std::string bits;
  for (int n = 7; n >= 0; --n) bits += BitIsSet(b, n) ? '1' : '0';
  return bits;
}

std::string ReportHeader() {
  std::string out;
  AddLine(out, std::string(kProgramTitle) + " Ver." + std::string(kVersion));
  AddLine(out, std::string(75, '='));
  AddLine(out, "");
  return out;
}

std::string TimestampLines(std::string_view timestamp) {
  std::string out;
  AddLine(out, timestamp);
  AddLine(out, "");
  return out;
}

std::string FrameBlock(const TelemetryRecord& record, std::string_view decimalMark) {
  std::string out;
  out.reserve(640);
  AddLine(out, "EDAC               :  " + std::to_string(record.Edac));
  AddLine(out, "Status (LowByte)   :  " + BitString(record.StatusLow));
  AddLine(out, "Status (HighByte)  :  " + BitString(record.StatusHigh));
  AddLine(out, "");
  for (int c = 0; c < kChannelCount; ++c) {
    out += Channels[c].Name;
    out += ":  ";
    out += FormatTwoDecimals(record.Values[c], decimalMark);
    out += ' ';
    out += Channels[c].Unit;
    out += kLineEnd;
  }
  AddLine(out, "");
  AddLine(out, std::string(57, '-'));
  return out;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  quoted += '"';
  return quoted;
}

std::string CsvHeader() {
  std::string out = "Timestamp,Call";
  for (const ChannelInfo& channel : Channels) {
    out += ',';
    out += CsvField(channel.Name);
  }
  out += kLineEnd;
  return out;
}

std::string CsvLine(const TelemetryRecord& record, std::string_view comment,
                    std::string_view decimalMark) {
  const std::string_view timestamp = record.Timestamp;
  const std::string_view when = timestamp.size() > kCsvTimestampStart
                                    ? timestamp.substr(kCsvTimestampStart, kCsvTimestampLength)
                                    : std::string_view();
  std::string out = CsvField(when);
  out += ',';
  out += CsvField(comment);
  for (int c = 0; c < kChannelCount; ++c) {
    out += ',';
    out += CsvField(c == kTxPowerChannel ? FormatWholeNumber(record.Values[c])
                                         : FormatTwoDecimals(record.Values[c], decimalMark));
  }
  out += kLineEnd;
  return out;
}

}  // namespace kvt
