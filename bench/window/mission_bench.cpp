// The mission window on a large archive (bench/window/mission.sh makes one
// of 10,000,000 records):
//  - the window's memory after it opened and drew three channels over the
//    whole mission, against the same on an empty archive (each in a process
//    of its own; goal: at most 64 MB more);
//  - the time of a zoom or a pan step (the range read again from the
//    archive and the charts redrawn) against the main window's chart
//    redrawing 2,000 points after the same step (goal: at most 2×).
//
//   kvt-mission-bench ARCHIVE
//   kvt-mission-bench --memory ARCHIVE   (one window; prints its resident bytes)
//
// Runs on whatever platform Qt is given (the script uses offscreen), the
// window at 1920 × 1080. Times are medians of a few steps.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_store.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/trend_charts.h"
#include "ui/widgets/channel_chart.h"

namespace {

using kvt::ui::MissionWindow;
using kvt::ui::TrendCharts;

constexpr int kSteps = 15;
constexpr int kMainChartPoints = 2000;

template <typename F>
double Milliseconds(F&& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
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

std::unique_ptr<MissionWindow> OpenWindow(const QString& archive) {
  MissionWindow::Options options;
  options.archivePath = archive;
  auto window = std::make_unique<MissionWindow>(options);
  window->resize(1920, 1080);
  window->show();
  for (int c : {0, 2, 4}) window->ChannelBox(c)->setChecked(true);
  QApplication::processEvents();
  window->Charts()->Reload();
  window->Charts()->replot(QCustomPlot::rpImmediateRefresh);
  return window;
}

// One window over `archive` in this process: its resident bytes once drawn.
int PrintMemory(const QString& archive) {
  auto window = OpenWindow(archive);
  if (!window->HasArchive()) {
    std::fprintf(stderr, "kvt-mission-bench: %s\n", qPrintable(window->Message()));
    return 2;
  }
  std::printf("%.0f\n", ResidentBytes());
  return 0;
}

// Only zoom steps, `steps` of them, for a profiler to watch.
int Profile(const QString& archive, int steps) {
  auto window = OpenWindow(archive);
  TrendCharts& charts = *window->Charts();
  const QCPRange whole = charts.ShownRange();
  for (int i = 0; i < steps; ++i) {
    const double half = whole.size() / 2 * (i % 2 == 0 ? 0.85 : 1.0);
    charts.ShowRange(whole.center() - half, whole.center() + half);
    charts.replot(QCustomPlot::rpImmediateRefresh);
  }
  return 0;
}

// Resident bytes of a child process running PrintMemory on `archive`; negative when it failed.
double ChildMemory(const std::string& self, const std::string& archive) {
  const std::string command = "'" + self + "' --memory '" + archive + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double bytes = -1;
  if (std::fscanf(child, "%lf", &bytes) != 1) bytes = -1;
  return pclose(child) == 0 ? bytes : -1;
}

// A zoom or pan step of the charts: the new range read and drawn.
double Step(TrendCharts& charts, double from, double to) {
  return Milliseconds([&] {
    charts.ShowRange(from, to);
    charts.replot(QCustomPlot::rpImmediateRefresh);
  });
}

// The main chart with 2,000 points at the size of one of the three stacked charts: a step of its axis redrawn.
double MainChartStep(QSize size) {
  kvt::ui::ChannelChart chart;
  chart.resize(size);
  chart.show();
  kvt::ui::ChannelChart::Series series;
  for (int row = 1; row <= kMainChartPoints; ++row) series.values.push_back(10.0 + (row % 97) * 0.01);
  series.name = QStringLiteral("+10V Battery Bus");
  series.unit = QStringLiteral("V");
  series.label = [](int row) { return QString::number(row); };
  series.when = [](int row) { return QString::number(row); };
  chart.SetSeries(series);
  chart.replot(QCustomPlot::rpImmediateRefresh);
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    const double half = i % 2 == 0 ? 800 : 1000;
    steps.push_back(Milliseconds([&] {
      chart.xAxis->setRange(1000 - half, 1000 + half);
      chart.replot(QCustomPlot::rpImmediateRefresh);
    }));
  }
  return Median(steps);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--memory")) return PrintMemory(args[2]);
  if (args.size() == 4 && args[1] == QStringLiteral("--profile")) return Profile(args[3], args[2].toInt());
  if (args.size() != 2) {
    std::fputs("usage: kvt-mission-bench ARCHIVE\n       kvt-mission-bench --memory ARCHIVE\n", stderr);
    return 2;
  }
  const QString archive = args[1];

  // An empty archive to compare with.
  QTemporaryDir folder;
  const QString empty = folder.filePath(QStringLiteral("empty.sqlite"));
  if (kvt::OpenedArchive made = kvt::ArchiveStore::Open(empty.toStdString()); !made.store) {
    std::fprintf(stderr, "kvt-mission-bench: %s\n", made.error.c_str());
    return 2;
  }
  const std::string self = QApplication::applicationFilePath().toStdString();
  const double emptyBytes = ChildMemory(self, empty.toStdString());
  const double fullBytes = ChildMemory(self, archive.toStdString());
  if (emptyBytes < 0 || fullBytes < 0) {
    std::fputs("kvt-mission-bench: a window could not be measured\n", stderr);
    return 2;
  }

  std::unique_ptr<MissionWindow> window;
  const double open = Milliseconds([&] { window = OpenWindow(archive); });
  TrendCharts& charts = *window->Charts();
  kvt::ArchiveStats stats;
  kvt::OpenedArchive reader = kvt::ArchiveStore::Open(archive.toStdString(), kvt::OpenMode::ReadOnly);
  if (reader.store) reader.store->Stats(stats);
  const QCPRange whole = charts.ShownRange();

  // Zoom steps over the whole mission (in and out by a wheel step), pan
  // steps a tenth of a range of 30 days and of one day.
  std::vector<double> zooms, pansMonth, pansDay;
  for (int i = 0; i < kSteps; ++i) {
    const double half = whole.size() / 2 * (i % 2 == 0 ? 0.85 : 1.0);
    zooms.push_back(Step(charts, whole.center() - half, whole.center() + half));
  }
  for (int i = 0; i < kSteps; ++i) {
    const double from = whole.center() + i * 3 * 86400.0;
    pansMonth.push_back(Step(charts, from, from + 30 * 86400.0));
  }
  for (int i = 0; i < kSteps; ++i) {
    const double from = whole.center() + i * 0.1 * 86400.0;
    pansDay.push_back(Step(charts, from, from + 86400.0));
  }
  const bool dayShowsRecords = charts.ShowsRecords();
  // The zoom step's parts: the read, the count alone, and the drawing alone.
  std::vector<double> reads, counts, draws;
  charts.ShowRange(whole.lower, whole.upper);
  for (int i = 0; i < kSteps; ++i) {
    reads.push_back(Milliseconds([&] { charts.Reload(); }));
    draws.push_back(Milliseconds([&] { charts.replot(QCustomPlot::rpImmediateRefresh); }));
    counts.push_back(Milliseconds([&] {
      std::uint64_t count = 0;
      reader.store->CountRecords({static_cast<std::int64_t>(whole.lower * 1000), static_cast<std::int64_t>(whole.upper * 1000)}, count);
    }));
  }
  const int dayPoints = charts.LoadedCount();
  const QRect rect = charts.ChartOf(0)->outerRect();
  const double mainChart = MainChartStep(QSize(charts.width(), rect.height()));

  const double zoom = Median(zooms);
  const double panMonth = Median(pansMonth);
  const double panDay = Median(pansDay);
  std::printf("archive: %s, %llu records, %llu passes\n", qPrintable(archive),
              static_cast<unsigned long long>(stats.records), static_cast<unsigned long long>(stats.passes));
  std::printf("window opened, three channels over the whole mission drawn: %8.1f ms\n", open);
  std::printf("memory: %.1f MB resident against %.1f MB on an empty archive: %+.1f MB (goal: at most +64 MB)\n",
              fullBytes / 1e6, emptyBytes / 1e6, (fullBytes - emptyBytes) / 1e6);
  std::printf("main chart, 2,000 points, a zoom step redrawn:          %8.2f ms (median of %d)\n", mainChart, kSteps);
  std::printf("zoom step over the whole mission (sums read, drawn):    %8.2f ms (median of %d): ratio %.2f (goal: at most 2)\n",
              zoom, kSteps, zoom / mainChart);
  std::printf("  of a zoom step: read %.2f ms (of it the count %.2f ms), drawn %.2f ms\n", Median(reads), Median(counts),
              Median(draws));
  std::printf("pan step over 30 days:                                  %8.2f ms (median of %d): ratio %.2f\n", panMonth,
              kSteps, panMonth / mainChart);
  std::printf("pan step over one day (%s, %d points):           %8.2f ms (median of %d): ratio %.2f\n",
              dayShowsRecords ? "records" : "sums   ", dayPoints, panDay, kSteps, panDay / mainChart);
  return 0;
}
