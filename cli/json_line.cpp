/*
 * Builds the JSON for one decoded log. WriteLoadJson streams a single object with the log path,
 * the result, the record count and a records array, taking slots 1 to recordCount from the
 * decoding state. ErrorJson returns a one-line object for a log that could not be read.
 */
#include "cli/json_line.h"

#include <cstdint>

#include "cli/json_text.h"
#include "decoder/number_format.h"
#include "decoder/telemetry_record.h"

namespace kvt::cli {
namespace {

std::string LogField(const std::string& log) { return "{\"log\": " + JsonString(log, TextBytes::Utf8); }

std::string RecordJson(int slot, const TelemetryRecord& record) {
  std::string out = "{\"slot\": " + std::to_string(slot);
  // The timestamp and hex dump are encoded as Latin-1 bytes, while paths are encoded as UTF-8.
  out += ", \"timestamp\": " + JsonString(record.Timestamp, TextBytes::Latin1);
  out += ", \"edac\": " + std::to_string(record.Edac);
  out += ", \"status_low\": " + std::to_string(record.StatusLow);
  out += ", \"status_high\": " + std::to_string(record.StatusHigh);
  out += ", \"values\": [";
  for (int c = 0; c < kChannelCount; ++c) {
    if (c > 0) out += ", ";
    out += FormatRoundTrip(record.Values[c]);  // reads back as the same double
  }
  out += "], \"hex_dump\": " + JsonString(record.HexDump, TextBytes::Latin1) + "}";
  return out;
}

}  // namespace

void WriteLoadJson(OutputStream& out, const std::string& log, const LoadSummary& summary,
                   const DecodingState& state) {
  // The result is "ok" unless no KISS file was found, in which case it is the kNoKissFile text.
  const std::string_view result = summary.result == LoadResult::NoKissFile ? kNoKissFile : "ok";
  out.Write(LogField(log) + ", \"result\": " + JsonString(result, TextBytes::Latin1) +
            ", \"record_count\": " + std::to_string(summary.recordCount) + ", \"records\": [");
  // Slots start at 1, and each record is written as soon as it is built rather than joined into
  // one string.
  for (int slot = 1; slot <= summary.recordCount; ++slot) {
    out.Write((slot > 1 ? ", " : "") + RecordJson(slot, state.Records.Record(slot)));
  }
  out.Write("]}\n");
}

std::string ErrorJson(const std::string& log, const std::string& systemText) {
  return LogField(log) + ", \"result\": \"error\", \"error\": " + JsonString(systemText, TextBytes::Utf8) + "}\n";
}

}  // namespace kvt::cli
