#pragma once
// The --json output: one JSON object per log, on one line (JSON Lines).

#include <string>

#include "cli/output_stream.h"
#include "decoder/decoding_state.h"
#include "decoder/load_log.h"

namespace kvt::cli {

// {"log": ..., "result": "ok" | "no kiss file", "record_count": N, "records": [...]}
// with the records of slots 1..N. Written record by record: a log may hold millions.
void WriteLoadJson(OutputStream& out, const std::string& log, const LoadSummary& summary,
                   const DecodingState& state);

// {"log": ..., "result": "error", "error": "<system text>"}, line end included.
std::string ErrorJson(const std::string& log, const std::string& systemText);

}  // namespace kvt::cli
