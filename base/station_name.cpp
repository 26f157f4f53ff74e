#include "base/station_name.h"

#include <cstdint>

#include "base/utf8.h"

namespace kvt {
namespace {

std::uint8_t Byte(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, in UTF-8 C2 80 to C2 9F).
bool IsControl(std::string_view text, std::size_t i) {
  const std::uint8_t lead = Byte(text, i);
  return lead < 0x20 || lead == 0x7F || (lead == 0xC2 && Byte(text, i + 1) < 0xA0);
}

}  // namespace

std::string StationName(std::string_view raw) {
  // Enough to fill the name even as Latin-1, cut where a UTF-8 character begins.
  if (raw.size() > 4 * kStationNameBytes) {
    std::size_t cut = 4 * kStationNameBytes;
    for (int back = 0; back < 3 && (Byte(raw, cut) & 0xC0) == 0x80; ++back) --cut;
    raw = raw.substr(0, cut);
  }
  const std::string text = Utf8OrLatin1(raw);
  std::string name;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (name.size() + length > kStationNameBytes) break;
    if (IsControl(text, i)) {
      name += ' ';
    } else {
      name.append(text, i, length);
    }
    i += length;
  }
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

}  // namespace kvt
