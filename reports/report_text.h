#pragma once
// The bytes of the text report (.tlm) and the CSV table (.csv). Every line
// ends with CR LF.

#include <cstdint>
#include <string>
#include <string_view>

#include "decoder/telemetry_record.h"

namespace kvt {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kProgramTitle = "ZEVORIN KVT Telemetry Decoder";
inline constexpr std::string_view kVersion = "2.1";

// Bit n of a value, as the report tests it (n = 0..31).
bool BitIsSet(std::int32_t value, int n);

// Eight "0"/"1" characters, most significant bit first.
std::string BitString(std::int32_t b);

// .tlm: the three header lines.
std::string ReportHeader();
// .tlm: the timestamp text and an empty line.
std::string TimestampLines(std::string_view timestamp);
// .tlm: the thirteen lines of one telemetry frame.
std::string FrameBlock(const TelemetryRecord& record, std::string_view decimalMark);

// .csv: the header line.
std::string CsvHeader();
// .csv: one line of nine fields.
std::string CsvLine(const TelemetryRecord& record, std::string_view comment,
                    std::string_view decimalMark);

// A CSV field, quoted when it holds ",", '"', CR or LF (inner quotes doubled).
std::string CsvField(std::string_view text);

}  // namespace kvt
