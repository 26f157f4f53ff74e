#pragma once
// The report's block of one telemetry frame, byte for byte: EDAC 513,
// status bytes 0x81 and 0x42, channel bytes 2, 100, 160, 7, 100, 200, 9
// (point as the decimal mark).

#include <string>

namespace kvt::fixtures {

inline const std::string kSampleFrameBlock =
    "EDAC               :  513\r\n"
    "Status (LowByte)   :  10000001\r\n"
    "Status (HighByte)  :  01000010\r\n"
    "\r\n"
    "+10V Battery Bus   :  8.17 V\r\n"
    "Battery Out Current:  387.80 mA\r\n"
    "Base Temp          :  -4.20 \xC2\xB0" "C\r\n"
    "TX Power           :  7.00 -\r\n"
    "+5V RX Bus         :  3.24 V\r\n"
    "+8.5V RX Bus       :  8.99 V\r\n"
    "+10V RX Bus        :  0.50 V\r\n"
    "\r\n" +
    std::string(57, '-') + "\r\n";

}  // namespace kvt::fixtures
