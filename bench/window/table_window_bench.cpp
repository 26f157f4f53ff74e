// kvt-table-window-bench ARCHIVE: the mission view's record table in a window
// over a whole archive: the memory the shown table added (resident set,
// /proc/self/statm) and the time of a jump of the scroll bar (100 jumps from
// top to bottom, each drawn), with the rows read from the archive meanwhile.
// Run it on an empty archive path too: the difference is what the rows cost.

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "ui/mission/mission_table.h"
#include "ui/mission/record_table_model.h"

namespace {

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("Usage: kvt-table-window-bench ARCHIVE\n", stderr);
    return 2;
  }
  const double startMb = ResidentMb();
  auto start = std::chrono::steady_clock::now();
  kvt::ui::MissionTable table(argv[1], {}, nullptr, ".");
  table.resize(1200, 700);
  table.show();
  QTest::qWait(100);
  std::printf("  table shown: %.0f ms, %d rows, +%.1f MB\n", MsSince(start), table.Model()->rowCount(), ResidentMb() - startMb);
  start = std::chrono::steady_clock::now();
  QScrollBar* bar = table.View()->verticalScrollBar();
  constexpr int kJumps = 100;
  for (int i = 0; i <= kJumps; ++i) {
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / kJumps));
    table.View()->viewport()->repaint();
  }
  std::printf("  a jump of the scroll bar, drawn: %.1f ms; %llu rows read; +%.1f MB\n", MsSince(start) / (kJumps + 1),
              static_cast<unsigned long long>(table.Model()->FetchedRows()), ResidentMb() - startMb);
  return 0;
}
