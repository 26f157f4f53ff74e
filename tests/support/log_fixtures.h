#pragma once
// Small hand-made KISS logs for tests: frames as the byte strings a station's
// log holds, and a temporary folder to write them into.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::fixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An AX.25 address: callsign padded with spaces to six characters, each
// character shifted left by one bit, then the SSID byte.
inline Bytes Address(std::string_view call, int ssid = 0, std::uint8_t extraBits = 0x60) {
  Bytes out;
  for (std::size_t i = 0; i < 6; ++i) {
    const char ch = i < call.size() ? call[i] : ' ';
    out.push_back(static_cast<std::uint8_t>(ch << 1));
  }
  out.push_back(static_cast<std::uint8_t>(extraBits | ((ssid & 0x0F) << 1)));
  return out;
}

// KISS escaping of frame contents.
inline Bytes Escaped(const Bytes& raw) {
  Bytes out;
  for (const std::uint8_t b : raw) {
    if (b == 0xC0) {
      out.push_back(0xDB);
      out.push_back(0xDC);
    } else if (b == 0xDB) {
      out.push_back(0xDB);
      out.push_back(0xDD);
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// The unescaped contents of a data frame: command 0, destination, source,
// control 0x03, protocol 0xF0, then the payload.
inline Bytes DataFrameContents(std::string_view destination, std::string_view source, const Bytes& payload,
                               int destinationSsid = 0, int sourceSsid = 0) {
  return Bytes{0x00} + Address(destination, destinationSsid) + Address(source, sourceSsid) + Bytes{0x03, 0xF0} +
         payload;
}

// A telemetry payload: EDAC (big-endian), the two status bytes, then the
// seven channel bytes, each after an unused byte.
inline Bytes TelemetryPayload(std::uint16_t edac, std::uint8_t statusLow, std::uint8_t statusHigh,
                              const std::array<std::uint8_t, 7>& channels) {
  Bytes payload{static_cast<std::uint8_t>(edac >> 8), static_cast<std::uint8_t>(edac & 0xFF), statusLow,
                statusHigh};
  for (const std::uint8_t raw : channels) {
    payload.push_back(0x00);
    payload.push_back(raw);
  }
  return payload;
}

// A whole frame as the log holds it: FEND, escaped contents, FEND.
inline Bytes Framed(const Bytes& contents) { return Bytes{0xC0} + Escaped(contents) + Bytes{0xC0}; }

inline Bytes TelemetryFrame(std::uint16_t edac, std::uint8_t statusLow, std::uint8_t statusHigh,
                            const std::array<std::uint8_t, 7>& channels) {
  return Framed(DataFrameContents("RADIRO", "ZVORIN", TelemetryPayload(edac, statusLow, statusHigh, channels)));
}

// A timestamp frame: command 9, a header byte, 0xF0, the text.
inline Bytes TimestampFrame(std::string_view text) {
  return Framed(Bytes{0x09, 0x01, 0xF0} + BytesOf(text));
}

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvt-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kvt::fixtures
