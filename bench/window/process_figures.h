#pragma once
// Figures the window benchmarks take of their own process: the median of
// some timings, and the resident memory.

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

namespace kvt::bench {

inline double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The process's resident memory, in bytes.
inline double ResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
  }
  return 0;
}

}  // namespace kvt::bench
