#pragma once
// One item of a telemetry database's API (GET /api/telemetry/?satellite=N):
//
//   {"sat_id": "...", "norad_cat_id": 99999, "frame": "848A...", "observer":
//    "Station_22-KO04hr", "timestamp": "2024-03-10T09:53:03Z", ...}
//
// Read are "timestamp" (as a line's time, see export_line.h: up to nine
// fraction digits, "Z" or not), "frame" (hexadecimal, as a line's frame),
// "observer" (the station that heard it) and "observation_id" (a whole
// number, or null); any other member is left alone.

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "import/export_line.h"

namespace kvt {

// The item's fields as texts; a field that is missing or no text is nullptr.
ExportLine ReadApiItem(const std::string* timestamp, const std::string* frame, const std::string* observer,
                       std::optional<std::uint64_t> observation = std::nullopt);

// The item as the JSON library holds it (a page's "results" element, say).
ExportLine ReadApiItem(const nlohmann::json& item);

}  // namespace kvt
