#pragma once
// The sound cards' capture devices as ALSA names them, read from the kernel's
// list (/proc/asound): "default", then "plughw:CARD,DEVICE" for each.

#include <string>
#include <vector>

namespace kvt {

struct CaptureDevice {
  std::string name;         // what --audio takes
  std::string description;  // the card's and the device's names
};

// `asound`: the kernel's folder (tests give their own).
std::vector<CaptureDevice> CaptureDevices(const std::string& asound = "/proc/asound");

}  // namespace kvt
