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
#include <sys/resource.h>
#include <time.h>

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
#include <string_view>
#include <vector>

#include "decoder/log_framer.h"
#include "pass/load_host.h"
#include "pass/load_log.h"
#include "ui/channel_chart.h"
#include "ui/main_window.h"
#include "ui/reception_times.h"

namespace {

constexpr int kLoadRuns = 9;
constexpr int kDrawRuns = 20;

double Milliseconds(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// CPU time, in milliseconds: of this thread, and of the child processes that have ended.
double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double ChildrenCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Pages the process has been given fresh so far (each costs a page fault).
double FreshPages() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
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

// The loading pass alone in this process, keeping nothing: what the window
// adds to it is the record table, the reception times and the chart.
class NothingKept : public kvt::LoadHost {
 public:
  bool ReportSwitchOn() override { return false; }
  bool YieldDue() override { return false; }
};

double PassAloneMilliseconds(const std::string& log) {
  std::vector<double> times;
  NothingKept host;
  for (int run = 0; run < kLoadRuns; ++run) {
    kvt::LogFramer framer;
    times.push_back(Milliseconds([&] { kvt::LoadLog(framer, log, host, kvt::LogKind::RegularFile); }));
  }
  return Best(times);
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

  // Wall time, and CPU time (which other work on a shared machine disturbs less).
  std::vector<double> windowLoads;
  std::vector<double> commandLineLoads;
  std::vector<double> windowCpu;
  std::vector<double> commandLineCpu;
  std::vector<double> windowFaults;
  for (int run = 0; run < kLoadRuns; ++run) {
    const double childrenBefore = ChildrenCpuMilliseconds();
    commandLineLoads.push_back(Milliseconds([&] {
      QProcess process;
      process.start(commandLine, {QStringLiteral("--no-reports"), QString::fromStdString(log)});
      process.waitForFinished(-1);
    }));
    commandLineCpu.push_back(ChildrenCpuMilliseconds() - childrenBefore);
    // Until the window has drawn the chart of channel 0.
    const double threadBefore = ThreadCpuMilliseconds();
    const double faultsBefore = FreshPages();
    windowLoads.push_back(Milliseconds([&] {
      window.LoadLog(log);
      chart->replot(QCustomPlot::rpImmediateRefresh);
      QApplication::processEvents();
    }));
    windowCpu.push_back(ThreadCpuMilliseconds() - threadBefore);
    windowFaults.push_back(FreshPages() - faultsBefore);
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
  // Reading the reception times, as a load does once it has the memory of an earlier one.
  std::vector<std::string_view> timestamps;
  for (int n = 1; n <= records; ++n) timestamps.push_back(window.Records().Timestamp(n));
  kvt::ui::ReceptionTimes times;
  for (const std::string_view timestamp : timestamps) times.Append(timestamp);
  times.Clear();
  const double readTimes = Milliseconds([&] {
    for (const std::string_view timestamp : timestamps) times.Append(timestamp);
  });
  for (int run = 0; run < kDrawRuns; ++run) {
    auto* option = window.findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg((run + 1) % 7));
    fills.push_back(Milliseconds([&] { option->click(); }));
    draws.push_back(Milliseconds([&] { chart->replot(QCustomPlot::rpImmediateRefresh); }));
    markerMoves.push_back(Milliseconds([&] { scrollBar->setValue(1 + (run + 1) * records / (kDrawRuns + 1)); }));
  }

  const double passAlone = PassAloneMilliseconds(log);
  const double windowLoad = Best(windowLoads);
  const double cli = Best(commandLineLoads);
  std::printf("log: %s, %d telemetry records\n", log.c_str(), records);
  std::printf("window load, chart included:           %8.1f ms (best of %d)\n", windowLoad, kLoadRuns);
  std::printf("command line --no-reports:             %8.1f ms (best of %d, process start included)\n", cli,
              kLoadRuns);
  std::printf("ratio window / command line:           %8.2f    (goal: at most 1.4)\n", windowLoad / cli);
  std::printf("  in CPU time: %.1f ms / %.1f ms:      %8.2f\n", Best(windowCpu), Best(commandLineCpu),
              Best(windowCpu) / Best(commandLineCpu));
  std::printf("  fresh pages per window load: first %.0f, then at least %.0f\n", windowFaults.front(),
              Best(std::vector<double>(windowFaults.begin() + 1, windowFaults.end())));
  std::printf("  of it: the pass alone (no table)     %8.1f ms (best of %d)\n", passAlone, kLoadRuns);
  std::printf("  of it: reading the reception times   %8.1f ms\n", readTimes);
  std::printf("chart: fill with %d records:       %8.1f ms (median of %d; goal: under 50)\n", records, Median(fills),
              kDrawRuns);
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
