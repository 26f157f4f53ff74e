#include "cli/json_records.h"

#include <charconv>

#include "base/number_format.h"
#include "cli/json_text.h"
#include "decoder/channels.h"

namespace kvt::cli {
namespace {

void AppendInteger(std::string& out, long value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

std::string LogField(const std::string& log) { return "{\"log\": " + JsonString(log, TextBytes::Utf8); }

std::string_view ResultText(LoadResult result) {
  switch (result) {
    case LoadResult::NoKissFile: return kNoKissFile;
    case LoadResult::Interrupted: return "interrupted";
    case LoadResult::Finished:
    case LoadResult::LogUnreadable: break;
  }
  return "ok";
}

}  // namespace

const std::string& JsonRecordFormatter::ValueText(int channel, std::uint8_t raw) {
  std::string& text = valueTexts_[channel][raw];
  if (text.empty()) text = FormatRoundTrip(ChannelValue(channel, raw));  // reads back as the same double
  return text;
}

void JsonRecordFormatter::Append(std::string& out, int slot, const Payload& payload, std::string_view timestamp) {
  out += "{\"slot\": ";
  AppendInteger(out, slot);
  out += ", \"timestamp\": ";
  AppendJsonString(out, timestamp, TextBytes::Latin1);
  out += ", \"edac\": ";
  AppendInteger(out, payload[kEdacHighIndex] * 256L + payload[kEdacLowIndex]);
  out += ", \"status_low\": ";
  AppendInteger(out, payload[kStatusLowIndex]);
  out += ", \"status_high\": ";
  AppendInteger(out, payload[kStatusHighIndex]);
  out += ", \"values\": [";
  for (int c = 0; c < kChannelCount; ++c) {
    if (c > 0) out += ", ";
    out += ValueText(c, payload[PayloadIndexOf(c)]);
  }
  out += "], \"hex_dump\": \"";
  AppendHexDump(out, payload);
  out += "\"}";
}

void JsonLoadWriter::Begin() { out_.Write(LogField(log_) + ", \"records\": ["); }

void JsonLoadWriter::Record(int slot, const Payload& payload, std::string_view timestamp) {
  line_.clear();
  if (slot > 1) line_ += ", ";
  formatter_.Append(line_, slot, payload, timestamp);
  out_.Write(line_);
}

void JsonLoadWriter::End(const LoadSummary& summary) {
  std::string end = "], \"result\": " + JsonString(ResultText(summary.result), TextBytes::Latin1) +
                    ", \"record_count\": " + std::to_string(summary.recordCount) + "}\n";
  out_.Write(end);
}

std::string ErrorJson(const std::string& log, const std::string& systemText) {
  return LogField(log) + ", \"result\": \"error\", \"error\": " + JsonString(systemText, TextBytes::Utf8) + "}\n";
}

}  // namespace kvt::cli
