// The window on a large log:
//  - how long the log takes to load into the window (chart included)
//    against the command-line decoder on the same log in the same run;
//  - how long the chart takes to fill with all records (a change of channel)
//    and to redraw with the record marker, and the marker alone to move;
//  - the window's memory above its baseline per record, the record table's
//    and the chart's shares apart.
//
//   kvt-window-bench LOG COMMAND_LINE_DECODER
//
// The window runs on whatever platform Qt is given (the script uses offscreen).
// Both loads run with the reports off: the window's switch is turned off and
// the command line gets --no-reports. Times are the best or the median of a
// few runs, as marked.

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/channel_chart.h"
#include "ui/main_window.h"
#include "ui/reception_times.h"

namespace {

constexpr int kLoadRuns = 5;
constexpr int kDrawRuns = 20;

double Milliseconds(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Best(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Bytes the program has taken from the heap and not given back.
double HeapBytes() {
  malloc_trim(0);
  return static_cast<double>(mallinfo2().uordblks);
}

// The process's resident memory, in bytes.
double ResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: kvt-window-bench LOG COMMAND_LINE_DECODER\n");
    return 2;
  }
  const std::string log = QFile::encodeName(QFileInfo(args[1]).absoluteFilePath()).toStdString();
  const QString commandLine = QFileInfo(args[2]).absoluteFilePath();

  // The window keeps its settings file in the folder it starts in, and its
  // recent logs in the user's configuration: both go to a folder of their own.
  QTemporaryDir startFolder;
  QDir::setCurrent(startFolder.path());
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(startFolder.filePath(QStringLiteral("config"))));
  kvt::ui::MainWindow window;
  window.show();
  QApplication::processEvents();
  window.findChild<QAction*>(QStringLiteral("WriteTLMFile"))->trigger();  // reports off
  auto* chart = window.findChild<kvt::ui::ChannelChart*>(QStringLiteral("MSChart1"));
  auto* scrollBar = window.findChild<QScrollBar*>(QStringLiteral("HScroll1"));
  const double heapBefore = HeapBytes();
  const double residentBefore = ResidentBytes();

  std::vector<double> windowLoads;
  std::vector<double> commandLineLoads;
  for (int run = 0; run < kLoadRuns; ++run) {
    commandLineLoads.push_back(Milliseconds([&] {
      QProcess process;
      process.start(commandLine, {QStringLiteral("--no-reports"), QString::fromStdString(log)});
      process.waitForFinished(-1);
    }));
    // Until the window has drawn the chart of channel 0.
    windowLoads.push_back(Milliseconds([&] {
      window.LoadLog(log);
      chart->replot(QCustomPlot::rpImmediateRefresh);
      QApplication::processEvents();
    }));
  }
  const int records = window.RecordCount();

  // Memory with the log loaded and charted, then without the chart.
  const double heapLoaded = HeapBytes();
  const double residentLoaded = ResidentBytes();
  chart->SetSeries({});
  const double heapWithoutChart = HeapBytes();
  const double receptionTimes = 8.0 * records;  // the window keeps them for the chart
  const double tableBytes = heapWithoutChart - heapBefore - receptionTimes;
  const double chartBytes = heapLoaded - heapWithoutChart + receptionTimes;

  std::vector<double> fills;
  std::vector<double> draws;
  std::vector<double> markerMoves;
  kvt::ui::ReceptionTimes times;
  const double readTimes = Milliseconds([&] { times.Of(window.Records()); });
  for (int run = 0; run < kDrawRuns; ++run) {
    auto* option = window.findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg((run + 1) % 7));
    fills.push_back(Milliseconds([&] { option->click(); }));
    draws.push_back(Milliseconds([&] { chart->replot(QCustomPlot::rpImmediateRefresh); }));
    markerMoves.push_back(Milliseconds([&] { scrollBar->setValue(1 + (run + 1) * records / (kDrawRuns + 1)); }));
  }

  const double windowLoad = Best(windowLoads);
  const double cli = Best(commandLineLoads);
  std::printf("log: %s, %d telemetry records\n", log.c_str(), records);
  std::printf("window load, chart included:           %8.1f ms (best of %d)\n", windowLoad, kLoadRuns);
  std::printf("command line --no-reports:             %8.1f ms (best of %d, process start included)\n", cli,
              kLoadRuns);
  std::printf("ratio window / command line:           %8.2f    (goal: at most 1.4)\n", windowLoad / cli);
  std::printf("chart: fill with %d records:       %8.1f ms (median of %d; goal: under 50)\n", records, Median(fills),
              kDrawRuns);
  std::printf("  reception times read once per load:  %8.1f ms\n", readTimes);
  std::printf("chart: redraw with the record marker:  %8.1f ms (median of %d; goal: under 10)\n", Median(draws),
              kDrawRuns);
  std::printf("chart: marker moved to another record: %8.2f ms (median of %d, record view included)\n",
              Median(markerMoves), kDrawRuns);
  std::printf("memory above the baseline per record:  %8.1f B resident\n",
              (residentLoaded - residentBefore) / records);
  std::printf("  record table:                        %8.1f B (goal: at most 80)\n", tableBytes / records);
  std::printf("  chart (points, values, times, order): %7.1f B\n", chartBytes / records);
  return 0;
}
