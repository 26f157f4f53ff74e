#include "reports/report_text.h"

#include <cassert>
#include <charconv>
#include <cstring>

#include "base/number_format.h"
#include "base/program.h"
#include "decoder/channels.h"

namespace kvt {
namespace {

// Characters 6 to 28 of the timestamp (23 from the sixth), fewer or none when shorter.
constexpr std::size_t kCsvTimestampStart = 5;
constexpr std::size_t kCsvTimestampLength = 23;

// A literal: its size is known here, so the copy is a few moves.
template <std::size_t N>
char* Put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

char* Put(char* out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());  // an empty view may hold no pointer
  return out + text.size();
}

void AddLine(std::string& out, std::string_view line) {
  out += line;
  out += kLineEnd;
}

bool NeedsQuotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

char* WriteCsvField(char* out, std::string_view text) {
  if (!NeedsQuotes(text)) return Put(out, text);
  *out++ = '"';
  for (const char ch : text) {
    if (ch == '"') *out++ = '"';
    *out++ = ch;
  }
  *out++ = '"';
  return out;
}

// A text written by `write` into a buffer of `maxSize` bytes.
template <typename Write>
std::string Written(std::size_t maxSize, Write&& write) {
  std::string text(maxSize, '\0');
  text.resize(static_cast<std::size_t>(write(text.data()) - text.data()));
  return text;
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

std::string CsvField(std::string_view text) {
  return Written(2 * text.size() + 2, [&](char* out) { return WriteCsvField(out, text); });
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

ReportFormatter::ReportFormatter(std::string_view decimalMark) : decimalMark_(decimalMark) {
  for (int b = 0; b < 256; ++b) {
    const std::string bits = BitString(b);
    bits.copy(bitStrings_[b].data(), bitStrings_[b].size());
  }
}

void ReportFormatter::MakeTexts(int channel, std::uint8_t raw) {
  const double value = ChannelValue(channel, raw);
  const std::string twoDecimals = FormatTwoDecimals(value, decimalMark_);
  ValueTexts& texts = texts_[channel][raw];
  texts.reportLine = ShortText<48>::Of(std::string(Channels[channel].Name) + ":  " + twoDecimals + " " +
                                             std::string(Channels[channel].Unit) + std::string(kLineEnd));
  // "TX Power" is a whole number in the table.
  texts.csvField =
      ShortText<16>::Of("," + CsvField(channel == kTxPowerChannel ? FormatWholeNumber(value) : twoDecimals));
}

char* ReportFormatter::WriteTimestampLines(char* out, std::string_view timestamp) {
  out = Put(out, timestamp);
  return Put(out, "\r\n\r\n");
}

char* ReportFormatter::WriteFrameBlock(char* out, const Payload& payload) {
  out = Put(out, "EDAC               :  ");
  out = std::to_chars(out, out + 8, payload[kEdacHighIndex] * 256u + payload[kEdacLowIndex]).ptr;
  out = Put(out, "\r\nStatus (LowByte)   :  ");
  out = Put(out, std::string_view(bitStrings_[payload[kStatusLowIndex]].data(), 8));
  out = Put(out, "\r\nStatus (HighByte)  :  ");
  out = Put(out, std::string_view(bitStrings_[payload[kStatusHighIndex]].data(), 8));
  out = Put(out, "\r\n\r\n");
  for (int c = 0; c < kChannelCount; ++c) out = Texts(c, payload[PayloadIndexOf(c)]).reportLine.WriteTo(out);
  return Put(out, "\r\n---------------------------------------------------------\r\n");
}

char* ReportFormatter::WriteCsvLine(char* out, const Payload& payload, std::string_view timestamp,
                                    std::string_view comment) {
  const std::string_view when = timestamp.size() > kCsvTimestampStart
                                    ? timestamp.substr(kCsvTimestampStart, kCsvTimestampLength)
                                    : std::string_view();
  out = WriteCsvField(out, when);
  *out++ = ',';
  // The comment seldom changes: its field is made again only when it does.
  if (comment != comment_) {
    comment_ = comment;
    quotedComment_ = CsvField(comment);
  }
  out = Put(out, quotedComment_);
  for (int c = 0; c < kChannelCount; ++c) out = Texts(c, payload[PayloadIndexOf(c)]).csvField.WriteTo(out);
  return Put(out, "\r\n");
}

}  // namespace kvt
