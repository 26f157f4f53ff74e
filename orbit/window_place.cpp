/*
 * Finds the station's latitude and longitude in the window's INI settings without Qt.
 * WindowStationPlace reads at most kLargestSettings bytes of the file at WindowSettingsPath and
 * hands them to PlaceOfWindowSettings. That function tracks the current section line by line,
 * keeps the last Latitude and Longitude seen under [Sharing], and checks the pair through
 * ParsePlace.
 */
#include "orbit/window_place.h"

#include <cstdlib>
#include <fstream>

#include "base/program.h"
#include "base/trim.h"
#include "base/user_folders.h"

namespace kvt::orbit {
namespace {

// The window's file holds a few lines; a larger one is not read (the window sets it aside).
constexpr std::size_t kLargestSettings = 1024 * 1024;

// A value without its blanks and the quotes Qt puts around some.
std::string_view Unquoted(std::string_view text) {
  text = Trim(text);
  // Only a pair of quotes at both ends is stripped: "\"49.7\"" becomes 49.7, while a lone quote
  // stays and later fails the number check.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

std::string WindowSettingsPath() {
  const std::string folder = ProgramConfigFolder();
  return folder.empty() ? folder : folder + "/window.conf";
}

std::optional<Place> PlaceOfWindowSettings(std::string_view text) {
  std::string latitude, longitude;
  bool inSharing = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Unquoted(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() == '[') {
      // Any other section header ends [Sharing], so keys of the same name in other sections are
      // ignored.
      inSharing = line == "[Sharing]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSharing || equals == std::string_view::npos) continue;
    const std::string_view key = Unquoted(line.substr(0, equals));
    const std::string_view value = Unquoted(line.substr(equals + 1));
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
  // Asking for one byte more than the limit tells a file of exactly kLargestSettings bytes from a
  // larger one, which is refused whole.
  std::string text(kLargestSettings + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (static_cast<std::size_t>(file.gcount()) > kLargestSettings) return std::nullopt;
  text.resize(static_cast<std::size_t>(file.gcount()));
  return PlaceOfWindowSettings(text);
}

}  // namespace kvt::orbit
