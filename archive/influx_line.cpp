#include "archive/influx_line.h"

#include <charconv>

#include "base/number_format.h"
#include "decoder/channels.h"

namespace kvt {
namespace {

// A tag value: commas, equal signs and spaces escaped with a backslash;
// line ends, which the protocol cannot carry, become spaces.
void AppendTagValue(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == ',' || c == '=' || c == ' ' || c == '\\') out += '\\';
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
}

void AppendInteger(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

void AppendInfluxLines(std::string& out, const ArchivedRecord& record) {
  if (!record.timeMs) return;
  const Payload& p = record.payload;
  std::string fields;
  for (int c = 0; c < kChannelCount; ++c) {
    fields += c == 0 ? ' ' : ',';
    fields += kInfluxChannelFields[c];
    fields += '=';
    fields += FormatRoundTrip(ChannelValue(c, p[PayloadIndexOf(c)]));
  }
  fields += ",edac=";
  AppendInteger(fields, p[kEdacHighIndex] * 256 + p[kEdacLowIndex]);
  fields += "i,status_low=";
  AppendInteger(fields, p[kStatusLowIndex]);
  fields += "i,status_high=";
  AppendInteger(fields, p[kStatusHighIndex]);
  fields += "i ";
  AppendInteger(fields, *record.timeMs);
  fields += '\n';

  const std::vector<std::string> unnamed{std::string()};
  for (const std::string& station : record.stations.empty() ? unnamed : record.stations) {
    out += kInfluxMeasurement;
    if (!station.empty()) {
      out += ",station=";
      AppendTagValue(out, station);
    }
    out += fields;
  }
}

}  // namespace kvt
