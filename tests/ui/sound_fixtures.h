#pragma once
// Recordings for the window's sound tests, made as a radio would hear a
// pass: Dire Wolf's gen_packets turns each frame into audio, sox puts them
// together with silence between them. The real programs, never stand-ins.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace kvt::ui::testing {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    ::pclose(pipe);
  }
  return out;
}

// A telemetry frame in gen_packets' words: 18 payload bytes, EDAC counter `edac`.
inline std::string TelemetryText(int edac) {
  std::string text = "ZVORIN>RADIRO:";
  char hex[8];
  for (int i = 0; i < 18; ++i) {
    const int byte = i == 0 ? edac >> 8 : i == 1 ? edac & 0xFF : (edac * 37 + i * 11) & 0xFF;
    std::snprintf(hex, sizeof hex, "<0x%02X>", byte);
    text += hex;
  }
  return text;
}

// A recording and the time each frame ends in it, in seconds from its start.
struct Recording {
  std::string path;
  std::vector<double> ends;
};

// `gapSeconds` of silence first and after each frame.
inline Recording MakeRecording(const fixtures::TempFolder& folder, const std::vector<std::string>& frames, int baud,
                               const std::string& name, double gapSeconds = 1.5) {
  Recording recording{folder.File(name), {}};
  const std::string silence = folder.File("silence.wav");
  Shell("sox -n -r 48000 -c 1 -b 16 " + silence + " trim 0 " + std::to_string(gapSeconds));
  std::string parts = silence;
  double at = gapSeconds;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string text = folder.File("frame" + std::to_string(i) + ".txt");
    const std::string audio = folder.File("frame" + std::to_string(i) + ".wav");
    std::ofstream(text, std::ios::binary) << frames[i];  // no line end: it would be part of the frame
    Shell("gen_packets -B " + std::to_string(baud) + " -r 48000 -o " + audio + " " + text + " >/dev/null 2>&1");
    at += std::stod("0" + Shell("soxi -D " + audio));
    recording.ends.push_back(at);
    at += gapSeconds;
    parts += " " + audio + " " + silence;
  }
  Shell("sox " + parts + " " + recording.path);
  return recording;
}

// The ALSA configuration (for ALSA_CONFIG_PATH) of a PCM "kvtcard" that
// plays `frames` as if captured. The plugin plays its file far faster than
// real time: a long silence first lets the window connect to Dire Wolf
// before the frames come.
inline std::string SoundCardPlaying(const fixtures::TempFolder& folder, const std::vector<std::string>& frames) {
  std::string parts = folder.File("lead.wav");
  Shell("sox -n -r 48000 -c 1 -b 16 " + folder.File("silence.wav") + " trim 0 1");
  Shell("sox " + folder.File("silence.wav") + " " + parts + " repeat 30");
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string text = folder.File("card" + std::to_string(i) + ".txt");
    const std::string audio = folder.File("card" + std::to_string(i) + ".wav");
    std::ofstream(text, std::ios::binary) << frames[i];
    Shell("gen_packets -r 48000 -o " + audio + " " + text + " >/dev/null 2>&1");
    parts += " " + audio + " " + folder.File("silence.wav");
  }
  Shell("sox " + parts + " -t raw -e signed-integer -b 16 " + folder.File("card.raw"));
  const std::string config = folder.File("asound.conf");
  std::ofstream(config) << "pcm.null { type null }\n"
                           "pcm.kvtcard { type file slave.pcm \"null\" file \"/dev/null\" infile \""
                        << folder.File("card.raw") << "\" format \"raw\" }\n";
  return config;
}

// "2024-03-09 07:05:05.500" within a record's timestamp, in seconds since 1970; -1 when there is none.
inline double SecondsOf(std::string_view timestamp) {
  const std::string text(timestamp);
  std::tm time{};
  int ms = 0;
  const auto at = text.find("20");
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at, "%4d-%2d-%2d %2d:%2d:%2d.%3d", &time.tm_year, &time.tm_mon, &time.tm_mday,
                  &time.tm_hour, &time.tm_min, &time.tm_sec, &ms) != 7) {
    return -1;
  }
  time.tm_year -= 1900;
  time.tm_mon -= 1;
  return static_cast<double>(::timegm(&time)) + ms / 1000.0;
}

// The processes this one started that still live (a Dire Wolf left behind, say).
inline std::vector<std::string> LiveChildren() {
  std::vector<std::string> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    long parent = 0;
    if (fields >> state >> parent && parent == ::getpid()) children.push_back(line.substr(0, close + 1));
  }
  ::closedir(proc);
  return children;
}

}  // namespace kvt::ui::testing
