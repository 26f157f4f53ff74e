#pragma once
// The --json output: one JSON object per log on one line (JSON Lines),
// written record by record as the load decodes them, so a log of any size
// takes no more memory than one record:
//   {"log": ..., "records": [{"slot": 1, ...}, ...], "result": "ok" | "no kiss file" | "interrupted", "record_count": N}

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_text.h"
#include "cli/output_stream.h"
#include "decoder/telemetry_record.h"
#include "load/load_summary.h"

namespace kvt::cli {

// The record object: {"slot": N, "timestamp": ..., "edac": ..., "status_low": ...,
// "status_high": ..., "values": [7 numbers, each as JsonNumber writes it], "hex_dump": ...}.
// Each channel has only 256 values, so their texts are made once.
class JsonRecordFormatter {
 public:
  JsonRecordFormatter();

  // The most a record object can take: a timestamp of 511 bytes, each escaped
  // as \u00XX, and room for the fixed-size copies of its short texts.
  static constexpr std::size_t kMaxSize = 4096;

  // Writes the object at `out` (room for kMaxSize bytes); returns its end.
  char* Write(char* out, int slot, const Payload& payload, std::string_view timestamp);
  // The object's fields after "slot" and "timestamp", without braces:
  // "edac": ..., "hex_dump": "..." (for objects that carry their time otherwise).
  char* WriteFields(char* out, const Payload& payload);
  // The same, appended to a text.
  void Append(std::string& out, int slot, const Payload& payload, std::string_view timestamp);

 private:
  using ShortText = kvt::ShortText<32>;

  std::array<std::array<ShortText, 256>, kChannelCount> valueTexts_;  // ", " and the value, by raw byte
  std::array<ShortText, 256> byteTexts_;                               // 0..255 in decimal
  std::array<std::array<char, 4>, 256> hexTexts_;                      // "AB " (and one spare)
};

class JsonLoadWriter {
 public:
  JsonLoadWriter(OutputStream& out, const std::string& log) : out_(out), log_(log) {}

  void Begin();
  void Record(int slot, const Payload& payload, std::string_view timestamp);
  void End(const LoadSummary& summary);

 private:
  OutputStream& out_;
  std::string log_;
  JsonRecordFormatter formatter_;
};

// {"log": ..., "result": "error", "error": "<system text>"}, line end included.
std::string ErrorJson(const std::string& log, const std::string& systemText);

}  // namespace kvt::cli
