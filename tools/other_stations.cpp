/*
 * Picks one entry from a fixed station table uniformly at random and builds its data frame body.
 * An entry with text sends that text as its info field. An entry with empty text sends between 16
 * and 39 random bytes instead. Every frame uses a destination SSID of 0.
 */
#include "tools/other_stations.h"

#include <array>
#include <string>
#include <string_view>

namespace kvt::logmaker {
namespace {

// A station's source callsign, its SSID and the destination callsign it sends to.
struct Station {
  std::string_view callsign;
  int ssid;
  std::string_view destination;
  std::string_view text;  // empty: a binary beacon
};

// Callsigns are made up; the texts are what such stations typically send.
constexpr std::array<Station, 9> kStations{{
    {"QX1ABC", 9, "APRS", "!4903.50N/07201.75W>088/036/A=001234 mobile, QRV via sat"},
    {"QX2DE", 0, "APRS", "=5130.15N/00007.42W-PHG2360 Home station, 2m/70cm"},
    {"QX3FGH", 7, "APZ123", ">Listening on 145.825 via the bird"},
    {"QX4JK", 0, "CQ", "CQ CQ de QX4JK pse K"},
    {"QX5LMN", 2, "APRS", ":QX2DE    :Good morning, 73{01"},
    {"QX6PQ", 0, "BEACON", "QX6PQ digi, alt 420m, WX 12C"},
    {"QX7RS", 15, "APRS", "@142231z4745.20N/01121.30E_270/004g010t052r000p000h78b10152"},
    {"QX8TUV", 0, "QX2DE", "Heard you 57 at LOS, tnx fer QSO"},
    {"GRNSAT", 1, "TELEM", ""},
}};

Bytes BinaryBeacon(RandomSource& random) {
  // The length is 16 plus Below(24), so 16 to 39 bytes.
  Bytes info(16 + random.Below(24));
  for (auto& b : info) b = static_cast<std::uint8_t>(random.Below(256));
  return info;
}

}  // namespace

Bytes OtherStationFrameBody(RandomSource& random) {
  // This draw comes before any beacon draws, so the station choice always uses the same position
  // in the random sequence.
  const Station& station = kStations[random.Below(kStations.size())];
  if (station.text.empty()) {
    const Bytes info = BinaryBeacon(random);
    return DataFrameBody(station.destination, 0, station.callsign, station.ssid, info);
  }
  // DataFrameBody copies the info field, so the view of the text needs to live only for this call.
  return DataFrameBody(station.destination, 0, station.callsign, station.ssid, AsBytes(station.text));
}

}  // namespace kvt::logmaker
