#include "archive/influx_line.h"

#include <algorithm>
#include <charconv>

#include "base/number_format.h"
#include "base/utf8.h"
#include "decoder/channels.h"

namespace kvt {
namespace {

// A tag value, read alike by InfluxDB 1.x and 2.x: commas, equal signs and
// spaces escaped with a backslash; control characters (a line end would end
// the line) become spaces. A backslash stays as it is, except before another
// backslash, a space, comma or equal sign, or at the end, where no form means
// the same to both versions: there it becomes a slash. Text that is not UTF-8
// is read as Latin-1.
void AppendTagValue(std::string& out, std::string_view bytes) {
  const std::string text = Utf8OrLatin1(bytes);
  const auto special = [](unsigned char c) { return c < 0x20 || c == 0x7F || c == ',' || c == '=' || c == ' '; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      const bool ambiguous = i + 1 == text.size() || text[i + 1] == '\\' || special(static_cast<unsigned char>(text[i + 1]));
      out += ambiguous ? '/' : '\\';
    } else if (special(c)) {
      out += '\\';
      out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

void AppendInteger(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::optional<std::int64_t> InfluxTimeNs(std::int64_t timeMs, std::uint32_t numberInMs) {
  if (timeMs < -kInfluxLastMs || timeMs > kInfluxLastMs || numberInMs >= kInfluxNumbersInMs) return std::nullopt;
  return timeMs * kInfluxNumbersInMs + numberInMs;
}

std::size_t AppendInfluxLines(std::string& out, const ArchivedRecord& record, std::vector<std::string>* lineStations) {
  if (!record.timeMs) return 0;
  const std::optional<std::int64_t> timeNs = InfluxTimeNs(*record.timeMs, record.numberInMs);
  if (!timeNs) return 0;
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
  AppendInteger(fields, *timeNs);
  fields += '\n';

  const std::vector<std::string> unnamed{std::string()};
  std::vector<std::string> tags;
  for (const std::string& station : record.stations.empty() ? unnamed : record.stations) {
    std::string tag;
    if (!station.empty()) {
      tag = ",station=";
      AppendTagValue(tag, station);
    }
    // Two lines of one series and time would be one point.
    if (std::find(tags.begin(), tags.end(), tag) != tags.end()) continue;
    out += kInfluxMeasurement;
    out += tag;
    out += fields;
    tags.push_back(std::move(tag));
    if (lineStations != nullptr) lineStations->push_back(station);
  }
  return tags.size();
}

}  // namespace kvt
