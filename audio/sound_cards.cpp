#include "audio/sound_cards.h"

#include <fstream>

namespace kvt {

std::vector<CaptureDevice> CaptureDevices(const std::string& asound) {
  std::vector<CaptureDevice> devices{{"default", "the system's default capture device"}};
  // "00-01: ALC892 Digital : ALC892 Digital : playback 1 : capture 1"
  std::ifstream pcm(asound + "/pcm");
  for (std::string line; std::getline(pcm, line);) {
    if (line.find(": capture ") == std::string::npos || line.size() < 6 || line[2] != '-') continue;
    const int card = std::stoi(line.substr(0, 2));
    const int device = std::stoi(line.substr(3, 2));
    const auto nameEnd = line.find(" : ", 7);
    devices.push_back({"plughw:" + std::to_string(card) + "," + std::to_string(device),
                       line.substr(7, nameEnd == std::string::npos ? std::string::npos : nameEnd - 7)});
  }
  return devices;
}

}  // namespace kvt
