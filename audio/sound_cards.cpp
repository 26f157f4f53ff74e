/*
 * Lists capture devices for --audio: "default" first, then one "plughw:CARD,DEVICE" for each line
 * of the kernel's pcm list that offers capture, described by the device's name. When the pcm file
 * cannot be opened, the list holds just "default".
 */
#include "audio/sound_cards.h"

#include <fstream>
#include <optional>
#include <string_view>

#include "base/whole_number.h"

namespace kvt {

std::vector<CaptureDevice> CaptureDevices(const std::string& asound) {
  std::vector<CaptureDevice> devices{{"default", "the system's default capture device"}};
  // "00-01: ALC892 Digital : ALC892 Digital : playback 1 : capture 1"
  std::ifstream pcm(asound + "/pcm");
  for (std::string line; std::getline(pcm, line);) {
    // Each line must start "CC-DD: ", so index 2 is the dash and the name begins at index 7.
    if (line.find(": capture ") == std::string::npos || line.size() < 7 || line[2] != '-') continue;
    // Card and device go through numbers, so "00-01" yields "plughw:0,1" rather than
    // "plughw:00,01".
    const std::optional<long> card = WholeNumber(std::string_view(line).substr(0, 2), 0, 99);
    const std::optional<long> device = WholeNumber(std::string_view(line).substr(3, 2), 0, 99);
    if (!card || !device) continue;
    // The name runs from index 7 to the first " : " after it, or to the line's end when there is
    // none.
    const auto nameEnd = line.find(" : ", 7);
    devices.push_back({"plughw:" + std::to_string(*card) + "," + std::to_string(*device),
                       line.substr(7, nameEnd == std::string::npos ? std::string::npos : nameEnd - 7)});
  }
  return devices;
}

}  // namespace kvt
