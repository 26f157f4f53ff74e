// export: the records in time order as JSON Lines, CSV or InfluxDB lines, or
// reduced to at most N stretches per channel with --points.

#include <string>

#include "archive/influx_line.h"
#include "archive_cli/commands.h"
#include "base/number_format.h"
#include "base/utc_time.h"
#include "cli/json_records.h"
#include "cli/json_text.h"
#include "decoder/channels.h"
#include "decoder/station_log.h"
#include "reports/report_text.h"

namespace kvt::archive_cli {
namespace {

// Each name goes through JsonString as UTF-8, with ", " between names, so an empty list gives
// "[]".
std::string StationsJson(const std::vector<std::string>& stations) {
  std::string text = "[";
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (i > 0) text += ", ";
    text += cli::JsonString(stations[i], cli::TextBytes::Utf8);
  }
  return text + "]";
}

// The separator is added only once the text is non-empty. The result is the single stations field
// of a CSV row, and an empty list gives an empty field.
std::string JoinedStations(const std::vector<std::string>& stations) {
  std::string text;
  for (const std::string& station : stations) text += (text.empty() ? "" : ", ") + station;
  return text;
}

// The report's date and time column: "2008-03-29 14:20:04.902".
std::string CsvTime(std::int64_t ms) { return TableTime(ms); }

// {"time": ..., <the decoder's record fields>, "stations": [...]}
class JsonRecords {
 public:
  // One JSON object per record and per line; the decoder's fields go between the time and the
  // stations.
  explicit JsonRecords(cli::OutputStream& out) : out_(out) {}
  void Write(const ArchivedRecord& record) {
    std::string head = "{\"time\": ";
    // A record stored without a time gets a JSON null rather than a string.
    head += record.timeMs ? "\"" + IsoTime(*record.timeMs) + "\"" : "null";
    head += ", ";
    out_.Write(head);
    // The formatter writes the record's fields straight into the claimed space of at most kMaxSize
    // bytes, and the pointer it returns is what Commit is given.
    char* end = out_.Claim(cli::JsonRecordFormatter::kMaxSize);
    out_.Commit(formatter_.WriteFields(end, record.payload));
    out_.Write(", \"stations\": " + StationsJson(record.stations) + "}\n");
    // This gives the stream a chance to write out between records, so the output is not built up
    // in one piece.
    out_.FlushIfLarge();
  }

 private:
  cli::OutputStream& out_;
  cli::JsonRecordFormatter formatter_;
};

class CsvRecords {
 public:
  // The header is written in the constructor, so it comes once before any row, even when the range
  // holds no records.
  CsvRecords(cli::OutputStream& out, const std::string& decimalMark) : out_(out), formatter_(decimalMark) {
    out_.Write(CsvHeader());
  }
  void Write(const ArchivedRecord& record) {
    // Records without a time get an empty timestamp column.
    const std::string timestamp = record.timeMs ? ReceptionText(*record.timeMs) : std::string();
    const std::string stations = JoinedStations(record.stations);
    // The space claimed depends on the length of the stations text, which is the size MaxCsvLine
    // is given.
    char* end = out_.Claim(ReportFormatter::MaxCsvLine(stations.size()));
    out_.Commit(formatter_.WriteCsvLine(end, record.payload, timestamp, stations));
    out_.FlushIfLarge();
  }

 private:
  cli::OutputStream& out_;
  ReportFormatter formatter_;
};

// Only one writer is active, chosen by the format. ForEachRecord calls back per record, and the
// callback returns true to go on.
int ExportAll(CommandContext& context) {
  const ArchiveCommandLine& line = context.line;
  std::optional<JsonRecords> json;
  std::optional<CsvRecords> csv;
  std::string influx;
  if (line.format == ExportFormat::Json) json.emplace(context.out);
  if (line.format == ExportFormat::Csv) csv.emplace(context.out, context.decimalMark);
  const std::string error = context.store.ForEachRecord(line.range, line.withoutTime, [&](const ArchivedRecord& record) {
    if (json) json->Write(record);
    if (csv) csv->Write(record);
    if (line.format == ExportFormat::Influx) {
      // AppendInfluxLines appends, so the reused buffer is cleared before each record.
      influx.clear();
      AppendInfluxLines(influx, record);
      context.out.Write(influx);
      context.out.FlushIfLarge();
    }
    return true;
  });
  // Output written before the failure stays on standard output; only the status tells of the
  // error.
  if (!error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  return Finish(context.out, 0);
}

// Without --channel every channel 0 to kChannelCount - 1 is taken. Otherwise the channels are
// taken in the order given, repeats included.
std::vector<int> ChosenChannels(const ArchiveCommandLine& line) {
  if (!line.channels.empty()) return line.channels;
  std::vector<int> all;
  for (int c = 0; c < kChannelCount; ++c) all.push_back(c);
  return all;
}

// Channels are stored 0-based but shown as c + 1, so channel 0 appears as 1.
std::string SpanJson(const BucketStats& span, const std::vector<int>& channels) {
  std::string text = "{\"from\": \"" + IsoTime(span.firstMs) + "\", \"to\": \"" + IsoTime(span.lastMs) +
                     "\", \"count\": " + std::to_string(span.count) + ", \"channels\": [";
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const int c = channels[i];
    if (i > 0) text += ", ";
    text += "{\"channel\": " + std::to_string(c + 1) + ", \"min\": " + cli::JsonNumber(span.Min(c)) +
            ", \"max\": " + cli::JsonNumber(span.Max(c)) + ", \"mean\": " + cli::JsonNumber(span.Mean(c)) + "}";
  }
  return text + "]}\n";
}

std::string SpanCsvHeader(const std::vector<int>& channels) {
  std::string text = "From,To,Count";
  for (const int c : channels) {
    std::string name(Channels[c].Name);
    // This strips trailing spaces from the channel's name. A name of spaces only becomes empty,
    // since npos + 1 is 0.
    name.erase(name.find_last_not_of(' ') + 1);
    for (const char* what : {" min", " max", " mean"}) text += "," + CsvField(name + what);
  }
  return text.append(kLineEnd);
}

std::string SpanCsv(const BucketStats& span, const std::vector<int>& channels, const std::string& mark) {
  std::string text = CsvTime(span.firstMs) + "," + CsvTime(span.lastMs) + "," + std::to_string(span.count);
  for (const int c : channels) {
    // Each channel gives three columns: min, max and mean, to two decimals with the user's mark.
    // That mark may be the comma that separates columns, and every value goes through CsvField.
    for (const double value : {span.Min(c), span.Max(c), span.Mean(c)}) text += "," + CsvField(FormatTwoDecimals(value, mark));
  }
  return text.append(kLineEnd);
}

}  // namespace

// Without --points every record is written. With --points N, a range of at most N records is still
// written whole: 80 records with --points 100 give the 80 records. A larger range is reduced by
// ForEachSpan to at most N spans, each with min, max and mean per chosen channel.
int ExportRecords(CommandContext& context) {
  const ArchiveCommandLine& line = context.line;
  if (!line.points) return ExportAll(context);
  // Few enough records: they themselves.
  std::uint64_t count = 0;
  std::string error = context.store.CountRecords(line.range, count);
  // When counting fails, the error is kept, and the steps below are skipped down to the error
  // report.
  if (error.empty() && count <= static_cast<std::uint64_t>(*line.points)) return ExportAll(context);

  const std::vector<int> channels = ChosenChannels(line);
  // The span header is written only once the count succeeded, and only for CSV.
  if (error.empty() && line.format == ExportFormat::Csv) context.out.Write(SpanCsvHeader(channels));
  if (error.empty()) {
    error = context.store.ForEachSpan(line.range, *line.points, [&](const BucketStats& span) {
      context.out.Write(line.format == ExportFormat::Csv ? SpanCsv(span, channels, context.decimalMark)
                                                          : SpanJson(span, channels));
      context.out.FlushIfLarge();
      return true;
    });
  }
  if (!error.empty()) {
    PrintArchiveError(error);
    return Finish(context.out, 2);
  }
  return Finish(context.out, 0);
}

}  // namespace kvt::archive_cli
