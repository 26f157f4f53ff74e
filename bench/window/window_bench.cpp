// The window on a large log:
//  - how long the log takes to load into the window (chart included)
//    against the command-line decoder on the same log in the same run;
//  - how long the chart takes to fill with all records (a change of channel)
//    and to redraw with the record marker, all records in view (their
//    envelope), 2,000 of them (the yardstick of the mission window's zoom
//    step) and 200 (each point drawn), and the marker alone to move;
//  - the window's memory above its baseline per record, the record table's
//    and the chart's shares apart;
//  - the load with Settings → Keep in Archive on, into a fresh archive and
//    into one that holds the log already, against the load without, and
//    how long the archive then takes to take the log in the background;
//  - the window receiving from a modem: a modem of the benchmark's own (a
//    thread serving 127.0.0.1) sends 1,000 telemetry frames a second for
//    ten seconds, and a timer measures how late the window's event loop
//    runs it meanwhile (goal: under 50 ms).
//
//   kvt-window-bench LOG COMMAND_LINE_DECODER
//   kvt-window-bench --loads-only LOG COMMAND_LINE_DECODER   (the loads alone, to profile them)
//   kvt-window-bench --live     (the reception alone)
//
// The window runs on whatever platform Qt is given (the script uses offscreen).
// Both loads write the reports, as every start of either program does: the
// window's report switch stays on and the command line runs without
// --no-reports. Times are the best or the median of a few runs, as marked.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "bench/spawn.h"
#include "bench/window/process_figures.h"
#include "tools/frame_kit.h"
#include "tools/modem_listener.h"
#include "ui/dialogs/receive_dialog.h"

#include "decoder/log_framer.h"
#include "decoder/reception_times.h"
#include "load/load_host.h"
#include "load/load_log.h"
#include "ui/control_names.h"
#include "ui/user_config.h"
#include "ui/widgets/channel_chart.h"
#include "ui/window/main_window.h"

using namespace kvt::ui::names;

namespace {

using kvt::bench::Median;
using kvt::bench::ResidentBytes;

constexpr int kLoadRuns = 9;
constexpr int kDrawRuns = 20;
// Loads into a fresh archive (each adds the whole log).
constexpr int kArchiveRuns = 3;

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

// Bytes the program has taken from the heap and not given back, large
// blocks (which malloc maps on their own) included.
double HeapBytes() {
  malloc_trim(0);
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// The load alone in this process, keeping nothing: what the window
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

// The reception measure: frames a second, for how long, and how often the probe timer is due.
constexpr int kFramesPerSecond = 1000;
constexpr int kReceptionSeconds = 10;
constexpr std::chrono::milliseconds kProbeInterval{5};

// A modem of the benchmark's own: listens on 127.0.0.1, takes one
// connection, and sends it telemetry frames at a steady pace from a thread,
// each after its modem timestamp, as gr-satellites does.
class PacedModem {
 public:
  PacedModem() = default;
  ~PacedModem() {
    if (thread_.joinable()) thread_.join();
  }
  PacedModem(const PacedModem&) = delete;
  PacedModem& operator=(const PacedModem&) = delete;

  int Port() const { return listener_.Port(); }
  // Sends `frames` frames, `perSecond` a second, to the first program that connects.
  void Serve(int frames, int perSecond) {
    thread_ = std::thread([this, frames, perSecond] { Run(frames, perSecond); });
  }
  bool Done() const { return done_; }
  int Sent() const { return sent_; }

 private:
  void Run(int frames, int perSecond) {
    const kvt::UniqueFd client = listener_.Accept(std::chrono::seconds(10));
    if (!client) return Finish();
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t startMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count();
    for (int n = 0; n < frames; ++n) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * n / perSecond));
      const auto payload = kvt::logmaker::TelemetryPayload(n & 0xFFFF, 0x81, 0x42,
                                                           {1, 2, 3, 4, 5, 6, static_cast<std::uint8_t>(n)});
      kvt::logmaker::Bytes bytes = kvt::logmaker::ModemTime(startMs + 1000LL * n / perSecond);
      const kvt::logmaker::Bytes frame = kvt::logmaker::ModemFrame(0x00, kvt::logmaker::TelemetryAx25(payload));
      bytes.insert(bytes.end(), frame.begin(), frame.end());
      if (::send(client.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) break;
      ++sent_;
    }
    Finish();
  }
  void Finish() { done_ = true; }

  kvt::tools::ModemListener listener_;
  std::thread thread_;
  std::atomic<int> sent_{0};
  std::atomic<bool> done_{false};
};

// Percentile `p` (0..100) of `values`.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p / 100.0 * values.size()));
  return values[at];
}

// The window records a modem's frames into a new log (reports on) while a
// timer, due every few milliseconds, notes how late the event loop runs it.
void MeasureReception(kvt::ui::MainWindow& window, const QString& folder) {
  const int frames = kFramesPerSecond * kReceptionSeconds;
  PacedModem modem;
  kvt::ui::ReceptionChoice choice;
  choice.modem.host = QStringLiteral("127.0.0.1");
  choice.modem.port = QString::number(modem.Port());
  choice.logPath = QFile::encodeName(QDir(folder).filePath(QStringLiteral("live.kss"))).toStdString();
  modem.Serve(frames, kFramesPerSecond);
  if (!window.StartReceiving(choice)) {
    std::fprintf(stderr, "kvt-window-bench: the reception did not start\n");
    return;
  }

  std::vector<double> lateness;
  QElapsedTimer clock;
  clock.start();
  QTimer probe;
  probe.setSingleShot(true);
  probe.setTimerType(Qt::PreciseTimer);
  qint64 dueAt = 0;
  const auto arm = [&] {
    dueAt = clock.nsecsElapsed() + std::chrono::nanoseconds(kProbeInterval).count();
    probe.start(kProbeInterval);
  };
  QObject::connect(&probe, &QTimer::timeout, [&] {
    lateness.push_back(static_cast<double>(clock.nsecsElapsed() - dueAt) / 1e6);
    arm();
  });
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const bool allIn = modem.Done() && window.RecordCount() >= modem.Sent();
    if (allIn || clock.elapsed() > 1000LL * (kReceptionSeconds + 20)) loop.quit();
  });
  watch.start(50);
  arm();
  const double cpuBefore = ThreadCpuMilliseconds();
  loop.exec();
  const double seconds = clock.elapsed() / 1e3;
  const double cpu = ThreadCpuMilliseconds() - cpuBefore;
  probe.stop();
  window.StopReceiving();

  std::printf("live reception: %d telemetry frames sent at %d a second, %d recorded and decoded in %.1f s\n",
              modem.Sent(), kFramesPerSecond, window.RecordCount(), seconds);
  std::printf("  event loop late (a timer due every %d ms, %zu times):\n", static_cast<int>(kProbeInterval.count()),
              lateness.size());
  std::printf("    at most                              %8.1f ms (goal: under 50)\n",
              *std::max_element(lateness.begin(), lateness.end()));
  std::printf("    99th percentile                      %8.1f ms\n", Percentile(lateness, 99));
  std::printf("    median                               %8.2f ms\n", Percentile(lateness, 50));
  std::printf("  the window's thread busy               %8.0f %% of the time\n", 100.0 * cpu / (seconds * 1e3));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  const bool liveOnly = args.size() == 2 && args[1] == u"--live";
  const bool loadsOnly = args.size() == 4 && args[1] == u"--loads-only";
  if (loadsOnly) args.removeAt(1);
  if (args.size() != 3 && !liveOnly) {
    std::fprintf(stderr,
                 "usage: kvt-window-bench [--loads-only] LOG COMMAND_LINE_DECODER\n       kvt-window-bench --live\n");
    return 2;
  }
  // Paths as given, before the folder changes.
  const std::string log =
      liveOnly ? std::string() : QFile::encodeName(QFileInfo(args[1]).absoluteFilePath()).toStdString();
  const QString commandLine = liveOnly ? QString() : QFileInfo(args[2]).absoluteFilePath();
  // The window keeps its settings file in the folder it starts in, its
  // recent logs in the user's configuration and the logs it opens in the
  // mission archive: all go to a folder of their own.
  QTemporaryDir startFolder;
  QDir::setCurrent(startFolder.path());
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(startFolder.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(startFolder.filePath(QStringLiteral("data"))));
  kvt::ui::UserConfig().SetStationCallsign(QStringLiteral("DL1ABC"));  // as a user gave it: nothing asked
  kvt::ui::MainWindow window;
  window.show();
  QApplication::processEvents();
  if (liveOnly) {
    MeasureReception(window, startFolder.path());
    return 0;
  }

  auto* chart = window.findChild<kvt::ui::ChannelChart*>(kChart);
  auto* scrollBar = window.findChild<QScrollBar*>(kRecordScrollBar);
  // The command line below runs without --archive: so does the window, until
  // the archive's share is measured on its own.
  auto* keepInArchive = window.findChild<QAction*>(kKeepInArchiveSwitch);
  keepInArchive->setChecked(false);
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
    // posix_spawn, not fork: copying the page tables of a window holding a
    // million records would be counted against the command line.
    commandLineLoads.push_back(Milliseconds([&] {
      const pid_t child = kvt::bench::SpawnQuiet({QFile::encodeName(commandLine).toStdString(), log}, true);
      if (child > 0) waitpid(child, nullptr, 0);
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
  if (loadsOnly) return 0;

  // Memory with the log loaded and charted, then without the chart.
  const double heapLoaded = HeapBytes();
  const double residentLoaded = ResidentBytes();
  chart->SetSeries({});
  const double heapWithoutChart = HeapBytes();
  // The reception times (8 B a record and the room they grew into) stay
  // with the table: the chart reads them, and its rows' values, from the window.
  const double tableBytes = heapWithoutChart - heapBefore;
  const double chartBytes = heapLoaded - heapWithoutChart;

  std::vector<double> fills;
  std::vector<double> draws;
  std::vector<double> markerMoves;
  // Reading the reception times, as a load does once it has the memory of an earlier one.
  std::vector<std::string> timestamps;
  for (int n = 1; n <= records; ++n) timestamps.push_back(window.Records().Timestamp(n));
  kvt::ReceptionTimes times;
  for (const std::string& timestamp : timestamps) times.Append(timestamp);
  times.Clear();
  const double readTimes = Milliseconds([&] {
    for (const std::string& timestamp : timestamps) times.Append(timestamp);
  });
  for (int run = 0; run < kDrawRuns; ++run) {
    auto* option = window.findChild<QRadioButton*>(Indexed(kChannelOption, (run + 1) % 7));
    fills.push_back(Milliseconds([&] { option->click(); }));
    draws.push_back(Milliseconds([&] { chart->replot(QCustomPlot::rpImmediateRefresh); }));
    markerMoves.push_back(Milliseconds([&] { scrollBar->setValue(1 + (run + 1) * records / (kDrawRuns + 1)); }));
  }
  // Views of a few records, moved a little at each redraw as a pan does.
  const auto zoomedDraws = [&](int shown) {
    std::vector<double> times;
    for (int run = 0; run < kDrawRuns; ++run) {
      const int first = std::max(1, records / 3 + run * shown / 10);
      const int last = std::min(records, first + shown - 1);
      chart->xAxis->setRange(chart->KeyOf(first), chart->KeyOf(last));
      times.push_back(Milliseconds([&] { chart->replot(QCustomPlot::rpImmediateRefresh); }));
    }
    return Median(times);
  };
  const double draws2000 = zoomedDraws(2000);
  const double draws200 = zoomedDraws(200);
  chart->ResetView();

  const double passAlone = PassAloneMilliseconds(log);
  const double windowLoad = Best(windowLoads);
  const double cli = Best(commandLineLoads);
  std::printf("log: %s, %d telemetry records\n", log.c_str(), records);
  std::printf("window load, chart and reports included: %5.1f ms (best of %d)\n", windowLoad, kLoadRuns);
  std::printf("command line, reports written:         %8.1f ms (best of %d, process start included)\n", cli,
              kLoadRuns);
  std::printf("ratio window / command line:           %8.2f    (goal: at most 1.3)\n", windowLoad / cli);
  std::printf("  in CPU time: %.1f ms / %.1f ms:      %8.2f\n", Best(windowCpu), Best(commandLineCpu),
              Best(windowCpu) / Best(commandLineCpu));
  std::printf("  fresh pages per window load: first %.0f, then at least %.0f\n", windowFaults.front(),
              Best(std::vector<double>(windowFaults.begin() + 1, windowFaults.end())));
  std::printf("  the pass alone (no table, no reports) %7.1f ms (best of %d)\n", passAlone, kLoadRuns);
  std::printf("  of it: reading the reception times   %8.1f ms\n", readTimes);
  std::printf("chart: fill with %d records:       %8.1f ms (median of %d; goal: under 50)\n", records, Median(fills),
              kDrawRuns);
  std::printf("chart: redraw with the record marker:  %8.1f ms (median of %d; goal: under 10)\n", Median(draws),
              kDrawRuns);
  std::printf("  a view of 2,000 records:             %8.2f ms (median of %d): all records take %.2f times as long\n",
              draws2000, kDrawRuns, Median(draws) / draws2000);
  std::printf("  a view of 200 records, each drawn:   %8.2f ms (median of %d): %.2f times the 2,000\n", draws200,
              kDrawRuns, draws200 / draws2000);
  std::printf("chart: marker moved to another record: %8.2f ms (median of %d, record view included)\n",
              Median(markerMoves), kDrawRuns);
  std::printf("memory above the baseline per record:  %8.1f B resident (goal: at most 64 at 10,000,000)\n",
              (residentLoaded - residentBefore) / records);
  std::printf("  record table and reception times:    %8.1f B (heap)\n", tableBytes / records);
  std::printf("  chart (its summary of the values):   %8.2f B (heap)\n", chartBytes / records);

  // Settings → Keep in Archive: the same load adding its records to a fresh
  // archive (as the command line's --archive), then again into the archive
  // that holds them already (nothing new).
  keepInArchive->setChecked(true);
  std::vector<double> archivedLoads;
  std::vector<double> backgroundArchiving;  // after the load: until the log is in the archive
  const auto load = [&] {
    window.LoadLog(log);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
  };
  std::vector<double> commandLineArchived;
  for (int run = 0; run < kArchiveRuns; ++run) {
    const QString archive = startFolder.filePath(QStringLiteral("archive-%1.sqlite").arg(run));
    commandLineArchived.push_back(Milliseconds([&] {
      const std::string option = "--archive=" + QFile::encodeName(archive + QStringLiteral(".cli")).toStdString();
      const pid_t child = kvt::bench::SpawnQuiet({QFile::encodeName(commandLine).toStdString(), option, log}, true);
      if (child > 0) waitpid(child, nullptr, 0);
    }));
    window.SetArchivePath(QFile::encodeName(archive).toStdString());
    archivedLoads.push_back(Milliseconds(load));
    backgroundArchiving.push_back(Milliseconds([&] { window.WaitForArchive(); }));
    if (run + 1 < kArchiveRuns) {
      window.SetArchivePath({});  // closed, and its room given back
      for (const QString& file : QDir(startFolder.path()).entryList({QStringLiteral("archive-*")})) {
        QFile::remove(startFolder.filePath(file));
      }
    }
  }
  const double knownLoad = Milliseconds(load);
  window.WaitForArchive();
  keepInArchive->setChecked(false);
  std::printf("window load with Keep in Archive:      %8.1f ms (best of %d, a fresh archive each): %.2f x without\n",
              Best(archivedLoads), kArchiveRuns, Best(archivedLoads) / windowLoad);
  std::printf("  then archived in the background:      %8.1f ms more (best of %d)\n", Best(backgroundArchiving),
              kArchiveRuns);
  std::printf("  the same log again (all known):      %8.1f ms: %.2f x without\n", knownLoad, knownLoad / windowLoad);
  std::printf("  command line with --archive:         %8.1f ms (best of %d, a fresh archive each): window / it %.2f\n",
              Best(commandLineArchived), kArchiveRuns, Best(archivedLoads) / Best(commandLineArchived));

  MeasureReception(window, startFolder.path());
  return 0;
}
