#include "reports/report_text.h"

#include <cassert>
#include <cmath>

#include "decoder/channels.h"
#include "base/number_format.h"
#include "base/program.h"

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

void AppendBitString(std::string& out, std::int32_t b) {
  for (int n = 7; n >= 0; --n) out += BitIsSet(b, n) ? '1' : '0';
}

std::string BitString(std::int32_t b) {
  std::string bits;
  AppendBitString(bits, b);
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
  ReportFormatter::AppendTimestampLines(out, timestamp);
  return out;
}

bool NeedsQuotes(std::string_view text) {
  for (const char ch : text) {
    if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') return true;
  }
  return false;
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (!NeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (const char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

std::string CsvField(std::string_view text) {
  std::string out;
  AppendCsvField(out, text);
  return out;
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

ReportFormatter::ReportFormatter(std::string decimalMark) : decimalMark_(std::move(decimalMark)) {}

std::string ReportFormatter::ReportLine(int channel, double value) const {
  std::string line(Channels[channel].Name);
  line += ":  ";
  line += FormatTwoDecimals(value, decimalMark_);
  line += ' ';
  line += Channels[channel].Unit;
  line += kLineEnd;
  return line;
}

std::string ReportFormatter::CsvValueField(int channel, double value) const {
  std::string field = ",";
  // "TX Power" is a whole number in the table.
  AppendCsvField(field, channel == kTxPowerChannel ? FormatWholeNumber(value) : FormatTwoDecimals(value, decimalMark_));
  return field;
}

template <typename Make>
const std::string& ReportFormatter::Cached(TextCache& cache, int channel, double value, Make make) {
  // The raw byte the value came from, if it came from one; other values are not cached.
  const ChannelInfo& info = Channels[channel];
  const double raw = std::round((value - info.Offset) / info.Factor);
  if (!(raw >= 0 && raw <= 255) || ChannelValue(channel, static_cast<std::uint8_t>(raw)) != value) {
    uncached_ = make(channel, value);
    return uncached_;
  }
  std::string& text = cache[channel][static_cast<std::size_t>(raw)];
  if (text.empty()) text = make(channel, value);
  return text;
}

void ReportFormatter::AppendTimestampLines(std::string& out, std::string_view timestamp) {
  AddLine(out, timestamp);
  AddLine(out, "");
}

void ReportFormatter::AppendFrameBlock(std::string& out, const TelemetryRecord& record) {
  out += "EDAC               :  ";
  out += std::to_string(record.Edac);
  out += kLineEnd;
  out += "Status (LowByte)   :  ";
  AppendBitString(out, record.StatusLow);
  out += kLineEnd;
  out += "Status (HighByte)  :  ";
  AppendBitString(out, record.StatusHigh);
  out += kLineEnd;
  out += kLineEnd;
  for (int c = 0; c < kChannelCount; ++c) {
    out += Cached(reportLines_, c, record.Values[c], [this](int ch, double v) { return ReportLine(ch, v); });
  }
  out += kLineEnd;
  out.append(57, '-');
  out += kLineEnd;
}

void ReportFormatter::AppendCsvLine(std::string& out, const TelemetryRecord& record, std::string_view comment) {
  const std::string_view timestamp = record.Timestamp;
  const std::string_view when = timestamp.size() > kCsvTimestampStart
                                    ? timestamp.substr(kCsvTimestampStart, kCsvTimestampLength)
                                    : std::string_view();
  AppendCsvField(out, when);
  out += ',';
  AppendCsvField(out, comment);
  for (int c = 0; c < kChannelCount; ++c) {
    out += Cached(csvFields_, c, record.Values[c], [this](int ch, double v) { return CsvValueField(ch, v); });
  }
  out += kLineEnd;
}

std::string FrameBlock(const TelemetryRecord& record, std::string_view decimalMark) {
  std::string out;
  ReportFormatter(std::string(decimalMark)).AppendFrameBlock(out, record);
  return out;
}

std::string CsvLine(const TelemetryRecord& record, std::string_view comment, std::string_view decimalMark) {
  std::string out;
  ReportFormatter(std::string(decimalMark)).AppendCsvLine(out, record, comment);
  return out;
}

}  // namespace kvt
