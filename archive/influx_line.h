#pragma once
// Records in InfluxDB line protocol, as `export --format influx` prints them
// and `push` sends them (precision: milliseconds):
//
//   zevorin_kvt,station=DL1ABC battery_bus_v=12.08,...,edac=718i,status_low=1i,status_high=73i 1206800404902
//
// One line per station that heard the record (the tag lets a dashboard pick
// a station); the values are the decoder's, in the shortest text that reads
// back as the same double.

#include <array>
#include <string>
#include <string_view>

#include "archive/archive_store.h"

namespace kvt {

inline constexpr std::string_view kInfluxMeasurement = "zevorin_kvt";

// The field of each channel, channel 1 first.
inline constexpr std::array<std::string_view, kChannelCount> kInfluxChannelFields{
    "battery_bus_v", "battery_current_ma", "base_temp_c", "tx_power",
    "rx_bus_5v_v",   "rx_bus_8v5_v",       "rx_bus_10v_v"};

// Appends the record's lines, each ending with LF. A record without a time
// has no place in a time series: nothing is appended.
void AppendInfluxLines(std::string& out, const ArchivedRecord& record);

}  // namespace kvt
