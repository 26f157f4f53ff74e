#pragma once
// The seven analogue channels and the sixteen status bits of a telemetry frame.

#include <array>
#include <cstdint>
#include <string_view>

#include "decoder/frame_layout.h"
#include "decoder/telemetry_record.h"

namespace kvt {

struct ChannelInfo {
  std::string_view Name;  // padded with spaces to 19 characters; shown that way
  std::string_view Unit;
  int PayloadPosition;    // frame position of the raw byte
  double Factor;          // value = raw * Factor + Offset
  double Offset;
};

// UTF-8 text, as the reports and the window want it.
inline constexpr std::array<ChannelInfo, kChannelCount> Channels{{
    {"+10V Battery Bus   ", "V", 23, 0.0225, 8.12},
    {"Battery Out Current", "mA", 25, 3.5, 37.8},
    {"Base Temp          ", "\xC2\xB0" "C", 27, -0.62, 95.0},  // 95 - raw * 0.62, bit for bit
    {"TX Power           ", "-", 29, 1.0, 0.0},                // raw, no calibration
    {"+5V RX Bus         ", "V", 31, 0.03235, 0.0},
    {"+8.5V RX Bus       ", "V", 33, 0.04497, 0.0},
    {"+10V RX Bus        ", "V", 35, 0.055, 0.0},
}};

// Index of channel c's raw byte in the payload.
inline constexpr int PayloadIndexOf(int channel) { return Channels[channel].PayloadPosition - kPayloadPosition; }

// Channel 3 is written to the CSV table as a whole number.
inline constexpr int kTxPowerChannel = 3;

// Calibrated value of channel c for a raw byte. Plain IEEE arithmetic, one
// rounding per operation: the build keeps the compiler from fusing this into
// a multiply-add, which would change the last bit.
inline double ChannelValue(int channel, std::uint8_t raw) {
  return static_cast<double>(raw) * Channels[channel].Factor + Channels[channel].Offset;
}

// Names of the status bits, index k naming bit 7 - k (top to bottom on the window).
inline constexpr std::array<std::string_view, 8> StatusLowBitNames{
    "Time Out", "Valid Command RX", "Scanning RX", "reserved",
    "reserved", "RX Channel selected", "RX Channel selected", "RX Channel selected"};
inline constexpr std::array<std::string_view, 8> StatusHighBitNames{
    "Watchdog", "TX allowed", "TX selected (0-1)", "Invalid CMD Code",
    "TX Status", "SCC Overrun Error", "CRC Error", "TLM in progress"};

}  // namespace kvt
