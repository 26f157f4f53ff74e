/*
 * Writes the --json output straight into character buffers. JsonRecordFormatter writes each record
 * object, using decimal, hex and channel-value texts it makes ahead of time. JsonLoadWriter wraps
 * one log's records in its object: Begin first, then Record for each slot from 1 upward, then End,
 * which closes the array and adds the result and record_count.
 */
#include "cli/json_records.h"

#include <charconv>
#include <cstring>

#include "cli/json_text.h"
#include "decoder/channels.h"

namespace kvt::cli {
namespace {

// A literal: its size is known here, so the copy is a few moves.
template <std::size_t N>
char* Put(char* out, const char (&text)[N]) {
  // N counts the literal's terminating NUL, so only N - 1 bytes are copied and the NUL is left
  // out.
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// The caller has already reserved room, and 16 bytes cover the ten digits a 32-bit value can have.
char* PutInteger(char* out, std::uint32_t value) { return std::to_chars(out, out + 16, value).ptr; }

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

JsonRecordFormatter::JsonRecordFormatter() {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    byteTexts_[b] = ShortText::Of(std::to_string(b));
    // Each entry is two uppercase digits and two spaces, so b = 60 gives 60 >> 4 = 3 and 60 & 15 =
    // 12, which is "3C" plus the spaces.
    hexTexts_[b] = {kHexDigits[b >> 4], kHexDigits[b & 0x0F], ' ', ' '};
  }
}

char* JsonRecordFormatter::Write(char* out, int slot, const Payload& payload, std::string_view timestamp) {
  out = Put(out, "{\"slot\": ");
  out = PutInteger(out, static_cast<std::uint32_t>(slot));
  out = Put(out, ", \"timestamp\": ");
  out = WriteJsonString(out, timestamp.substr(0, kFrameCapacity), TextBytes::Latin1);
  out = Put(out, ", ");
  out = WriteFields(out, payload);
  return Put(out, "}");
}

char* JsonRecordFormatter::WriteFields(char* out, const Payload& payload) {
  out = Put(out, "\"edac\": ");
  // EDAC is a 16-bit value from two payload bytes: a high byte of 18 and a low byte of 52 give 18
  // * 256 + 52 = 4660.
  out = PutInteger(out, payload[kEdacHighIndex] * 256u + payload[kEdacLowIndex]);
  out = Put(out, ", \"status_low\": ");
  out = byteTexts_[payload[kStatusLowIndex]].WriteTo(out);
  out = Put(out, ", \"status_high\": ");
  out = byteTexts_[payload[kStatusHighIndex]].WriteTo(out);
  out = Put(out, ", \"values\": [");
  for (int c = 0; c < kChannelCount; ++c) {
    const std::uint8_t raw = payload[PayloadIndexOf(c)];
    ShortText& text = valueTexts_[c][raw];
    // Made when the value first comes, so the number is written once per raw byte, not per record.
    if (text.length == 0) text = ShortText::Of((c > 0 ? ", " : "") + JsonNumber(ChannelValue(c, raw)));
    out = text.WriteTo(out);
  }
  out = Put(out, "], \"hex_dump\": \"");
  for (const std::uint8_t b : payload) {
    std::memcpy(out, hexTexts_[b].data(), 4);
    // All four bytes are copied but the pointer moves on by three, so the next byte overwrites the
    // spare space and the dump ends with one space before its closing quote.
    out += 3;
  }
  return Put(out, "\"");
}

void JsonRecordFormatter::Append(std::string& out, int slot, const Payload& payload, std::string_view timestamp) {
  const std::size_t start = out.size();
  out.resize(start + kMaxSize);
  // The string first grows by the worst case so that Write can work in place, then shrinks to the
  // bytes actually written.
  out.resize(static_cast<std::size_t>(Write(out.data() + start, slot, payload, timestamp) - out.data()));
}

void JsonLoadWriter::Begin() { out_.Write(LogField(log_) + ", \"records\": ["); }

void JsonLoadWriter::Record(int slot, const Payload& payload, std::string_view timestamp) {
  // The two extra bytes hold the ", " that comes before every record except slot 1.
  char* out = out_.Claim(JsonRecordFormatter::kMaxSize + 2);
  if (slot > 1) out = Put(out, ", ");
  out_.Commit(formatter_.Write(out, slot, payload, timestamp));
  out_.FlushIfLarge();
}

void JsonLoadWriter::End(const LoadSummary& summary) {
  out_.Write("], \"result\": " + JsonString(ResultText(summary.result), TextBytes::Latin1) +
             ", \"record_count\": " + std::to_string(summary.recordCount) + "}\n");
}

std::string ErrorJson(const std::string& log, const std::string& systemText) {
  return LogField(log) + ", \"result\": \"error\", \"error\": " + JsonString(systemText, TextBytes::Utf8) + "}\n";
}

}  // namespace kvt::cli
