#pragma once
// The bytes of the text report (.tlm) and the CSV table (.csv). Every line
// ends with CR LF.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/line_end.h"
#include "decoder/telemetry_record.h"

namespace kvt {

// Bit n of a value, as the report tests it (n = 0..31).
bool BitIsSet(std::int32_t value, int n);

// Eight "0"/"1" characters, most significant bit first.
std::string BitString(std::int32_t b);
void AppendBitString(std::string& out, std::int32_t b);

// .tlm: the three header lines.
std::string ReportHeader();
// .tlm: the timestamp text and an empty line.
std::string TimestampLines(std::string_view timestamp);
// .csv: the header line.
std::string CsvHeader();

// The per-frame texts of both files, for one decimal mark. A channel takes
// only 256 values, so the text of each value's line and field is made once
// and then reused: formatting is most of the cost of writing the reports.
class ReportFormatter {
 public:
  explicit ReportFormatter(std::string decimalMark);

  // .tlm: appends a timestamp frame's text and an empty line.
  static void AppendTimestampLines(std::string& out, std::string_view timestamp);
  // .tlm: appends the thirteen lines of one telemetry frame.
  void AppendFrameBlock(std::string& out, const TelemetryRecord& record);
  // .csv: appends one line of nine fields.
  void AppendCsvLine(std::string& out, const TelemetryRecord& record, std::string_view comment);

 private:
  // The text of channel c's value: "name:  value unit" CR LF in the report,
  // "," and the field in the table.
  std::string ReportLine(int channel, double value) const;
  std::string CsvValueField(int channel, double value) const;
  using TextCache = std::array<std::array<std::string, 256>, kChannelCount>;
  template <typename Make>
  const std::string& Cached(TextCache& cache, int channel, double value, Make make);

  std::string decimalMark_;
  std::string uncached_;
  TextCache reportLines_;
  TextCache csvFields_;
};

// One-off forms of the above.
std::string FrameBlock(const TelemetryRecord& record, std::string_view decimalMark);
std::string CsvLine(const TelemetryRecord& record, std::string_view comment, std::string_view decimalMark);

// A CSV field, quoted when it holds ",", '"', CR or LF (inner quotes doubled).
std::string CsvField(std::string_view text);
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace kvt
