#pragma once
// The --json output: one JSON object per log on one line (JSON Lines),
// written record by record as the pass decodes them, so a log of any size
// takes no more memory than one record:
//   {"log": ..., "records": [{"slot": 1, ...}, ...], "result": "ok" | "no kiss file" | "interrupted", "record_count": N}

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/output_stream.h"
#include "decoder/telemetry_record.h"
#include "pass/load_summary.h"

namespace kvt::cli {

// The record object: {"slot": N, "timestamp": ..., "edac": ..., "status_low": ...,
// "status_high": ..., "values": [7 numbers that read back as the very doubles], "hex_dump": ...}.
// Each channel has only 256 values, so their texts are made once.
class JsonRecordFormatter {
 public:
  void Append(std::string& out, int slot, const Payload& payload, std::string_view timestamp);

 private:
  const std::string& ValueText(int channel, std::uint8_t raw);
  std::array<std::array<std::string, 256>, kChannelCount> valueTexts_;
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
  std::string line_;  // reused for each record
  JsonRecordFormatter formatter_;
};

// {"log": ..., "result": "error", "error": "<system text>"}, line end included.
std::string ErrorJson(const std::string& log, const std::string& systemText);

}  // namespace kvt::cli
