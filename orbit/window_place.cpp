#include "orbit/window_place.h"

#include <cstdlib>
#include <fstream>

#include "base/program.h"

namespace kvt::orbit {
namespace {

// The window's file holds a few lines; a larger one is not read (the window sets it aside).
constexpr std::size_t kLargestSettings = 1024 * 1024;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

std::string WindowSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && *config) {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  return folder + "/" + std::string(kWindowProgramName) + "/window.conf";
}

std::optional<Place> PlaceOfWindowSettings(std::string_view text) {
  std::string latitude, longitude;
  bool inSharing = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() == '[') {
      inSharing = line == "[Sharing]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSharing || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (key == "Latitude") latitude = value;
    if (key == "Longitude") longitude = value;
  }
  if (latitude.empty() || longitude.empty()) return std::nullopt;
  return ParsePlace(latitude + "," + longitude).place;
}

std::optional<Place> WindowStationPlace() {
  const std::string path = WindowSettingsPath();
  if (path.empty()) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text(kLargestSettings + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (static_cast<std::size_t>(file.gcount()) > kLargestSettings) return std::nullopt;
  text.resize(static_cast<std::size_t>(file.gcount()));
  return PlaceOfWindowSettings(text);
}

}  // namespace kvt::orbit
