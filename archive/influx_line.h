#pragma once
// Records in InfluxDB line protocol, as `export --format influx` prints them
// and `push` sends them (precision: nanoseconds):
//
//   zevorin_kvt,station=DL1ABC battery_bus_v=12.08,...,edac=718i,status_low=1i,status_high=73i 1206800404902000003
//
// One line per station that heard the record (the tag lets a dashboard pick
// a station); the values are the decoder's, in the shortest text that reads
// back as the same double. InfluxDB keeps one point per measurement, tags and
// time, so the time tells the records of one millisecond apart: the
// millisecond in nanoseconds plus the record's number among the records of
// its millisecond. Written again, a record is the same point again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_store.h"

namespace kvt {

inline constexpr std::string_view kInfluxMeasurement = "zevorin_kvt";

// The field of each channel, channel 1 first.
inline constexpr std::array<std::string_view, kChannelCount> kInfluxChannelFields{
    "battery_bus_v", "battery_current_ma", "base_temp_c", "tx_power",
    "rx_bus_5v_v",   "rx_bus_8v5_v",       "rx_bus_10v_v"};

// Records a millisecond can tell apart: its nanoseconds.
inline constexpr std::uint32_t kInfluxNumbersInMs = 1'000'000;
// InfluxDB's times are nanoseconds in a signed 64-bit number (1677-09-21 to
// 2262-04-11); the last millisecond in which every number fits.
inline constexpr std::int64_t kInfluxLastMs = 9'223'372'036'853;
inline constexpr std::string_view kInfluxTimeRange = "1677 to 2262";

// The time of a record's points: timeMs * 1,000,000 + numberInMs; nothing
// when InfluxDB cannot hold it.
std::optional<std::int64_t> InfluxTimeNs(std::int64_t timeMs, std::uint32_t numberInMs);

// Appends the record's lines, each ending with LF, and returns how many.
// Stations whose names read as the same tag share one line. A record without
// a time, or with one InfluxDB cannot hold, has no place in a time series:
// nothing is appended. `lineStations`, when given, gets the station of each
// line appended.
std::size_t AppendInfluxLines(std::string& out, const ArchivedRecord& record,
                              std::vector<std::string>* lineStations = nullptr);

}  // namespace kvt
