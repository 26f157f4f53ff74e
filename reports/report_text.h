#pragma once
// The bytes of the text report (.tlm) and the CSV table (.csv). Every line
// ends with CR LF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/line_end.h"
#include "base/short_text.h"
#include "decoder/telemetry_record.h"

namespace kvt {

// Bit n of a value, as the report tests it (n = 0..31).
bool BitIsSet(std::int32_t value, int n);

// Eight "0"/"1" characters, most significant bit first.
std::string BitString(std::int32_t b);

// .tlm: the three header lines.
std::string ReportHeader();
// .csv: the header line.
std::string CsvHeader();

// The per-frame texts of both files, for one decimal mark, written straight
// into a file's buffer. A channel takes only 256 values, so the text of each
// value's line and field is made once, when the formatter is made:
// formatting is most of the cost of writing the reports.
class ReportFormatter {
 public:
  explicit ReportFormatter(std::string_view decimalMark);

  // The most a frame block takes, and a CSV line with a comment of `commentSize` bytes.
  static constexpr std::size_t kMaxFrameBlock = 1024;
  static std::size_t MaxCsvLine(std::size_t commentSize) { return 512 + 2 * commentSize; }
  static std::size_t MaxTimestampLines(std::size_t timestampSize) { return timestampSize + 4; }

  // .tlm: a timestamp frame's text and an empty line.
  static char* WriteTimestampLines(char* out, std::string_view timestamp);
  // .tlm: the thirteen lines of one telemetry frame.
  char* WriteFrameBlock(char* out, const Payload& payload);
  // .csv: one line of nine fields: characters 6 to 28 of the timestamp, the
  // comment, the seven values ("TX Power" as a whole number).
  char* WriteCsvLine(char* out, const Payload& payload, std::string_view timestamp, std::string_view comment);

 private:

  // The texts of one channel value, made when the value first comes.
  struct ValueTexts {
    ShortText<48> reportLine;  // "name:  value unit" CR LF
    ShortText<16> csvField;    // "," and the field
  };
  const ValueTexts& Texts(int channel, std::uint8_t raw) {
    if (texts_[channel][raw].reportLine.length == 0) MakeTexts(channel, raw);
    return texts_[channel][raw];
  }
  void MakeTexts(int channel, std::uint8_t raw);

  std::string decimalMark_;
  std::array<std::array<ValueTexts, 256>, kChannelCount> texts_;
  std::array<std::array<char, 8>, 256> bitStrings_;
  std::string comment_;        // the comment last written,
  std::string quotedComment_;  // and its CSV field
};

// A CSV field, quoted when it holds ",", '"', CR or LF (inner quotes doubled).
std::string CsvField(std::string_view text);

}  // namespace kvt
