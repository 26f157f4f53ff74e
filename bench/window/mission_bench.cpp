// The mission window on a large archive (bench/window/mission.sh makes one
// of 10,000,000 records):
//  - the window's memory after it opened and drew three channels over the
//    whole mission, against the same on an empty archive (each in a process
//    of its own; goal: at most 64 MB more);
//  - the time of a zoom or a pan step (the range read again from the
//    archive and the charts redrawn) against the main window's chart
//    redrawing 2,000 points after the same step (goal: at most 2×): the
//    window's three charts, one chart alone at the size it has there, and
//    the main chart at its own size and at the size of one mission chart;
//  - the same with both windows as they open (the main window is not
//    resizable; the mission window opens at 1200 × 760).
//
//   kvt-mission-bench ARCHIVE
//   kvt-mission-bench --memory ARCHIVE   (one window; prints its resident bytes)
//   kvt-mission-bench --profile N ARCHIVE   (N zoom steps of the window and nothing else, for perf)
//
// Runs on whatever platform Qt is given (the script uses offscreen), the
// window at 1920 × 1080. Times are medians of a few steps.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_store.h"
#include "bench/window/process_figures.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/trend_charts.h"
#include "ui/control_names.h"
#include "ui/widgets/channel_chart.h"
#include "ui/window/main_window.h"

namespace {

using kvt::bench::Median;
using kvt::bench::ResidentBytes;

using kvt::ui::MissionWindow;
using kvt::ui::TrendCharts;

constexpr int kSteps = 31;
constexpr int kMainChartPoints = 2000;
// The main window's chart as the window opens (docs/window.png).
constexpr QSize kMainChartSize(730, 240);

template <typename F>
double Milliseconds(F&& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The screen the windows are measured on, a window made as large as it.
constexpr QSize kScreen(1920, 1080);

// The mission window over `archive`, at `size` (none: as it opens).
std::unique_ptr<MissionWindow> OpenWindow(const QString& archive, std::optional<QSize> size = kScreen) {
  MissionWindow::Options options;
  options.archivePath = QFile::encodeName(archive).toStdString();
  auto window = std::make_unique<MissionWindow>(options);
  if (size) window->resize(*size);
  window->show();
  for (int c : {0, 2, 4}) window->ChannelBox(c)->setChecked(true);
  QApplication::processEvents();
  window->Charts()->Reload();
  window->Charts()->repaint();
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

// Resident bytes of a child process running PrintMemory on `archive`; negative when it failed.
double ChildMemory(const std::string& self, const std::string& archive) {
  const std::string command = "'" + self + "' --memory '" + archive + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double bytes = -1;
  if (std::fscanf(child, "%lf", &bytes) != 1) bytes = -1;
  return pclose(child) == 0 ? bytes : -1;
}

// A zoom or pan step as the wheel or a drag makes it: the new range read
// from the archive and the charts redrawn on the screen.
double Step(TrendCharts& charts, double from, double to) {
  return Milliseconds([&] {
    charts.StepTo(from, to);
    charts.repaint();
  });
}

// Zoom steps over the whole mission, in and out by a wheel step: their median.
double ZoomSteps(TrendCharts& charts, const QCPRange& whole) {
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    const double half = whole.size() / 2 * (i % 2 == 0 ? 0.85 : 1.0);
    steps.push_back(Step(charts, whole.center() - half, whole.center() + half));
  }
  return Median(steps);
}

// Pan steps a tenth of a range `days` long: their median.
double PanSteps(TrendCharts& charts, const QCPRange& whole, double days) {
  std::vector<double> steps;
  for (int i = 0; i < kSteps; ++i) {
    const double from = whole.center() + i * days / 10 * 86400.0;
    steps.push_back(Step(charts, from, from + days * 86400.0));
  }
  return Median(steps);
}

// The charts redrawn alone (nothing read; the limits set again, which redraws them): the median.
double DrawSteps(TrendCharts& charts) {
  std::vector<double> draws;
  for (int i = 0; i < kSteps; ++i) {
    draws.push_back(Milliseconds([&] {
      charts.SetLimits(kvt::Limits{});
      charts.repaint();
    }));
  }
  return Median(draws);
}

// The main chart with 2,000 points at `size`: the median of its zoom steps redrawn.
double MainChartStep(QSize size) {
  kvt::ui::ChannelChart chart;
  chart.resize(size);
  chart.show();
  kvt::ui::ChannelChart::Series series;
  series.rows = kMainChartPoints;
  series.value = [](int row) { return 10.0 + (row % 97) * 0.01; };
  series.name = QStringLiteral("+10V Battery Bus");
  series.unit = QStringLiteral("V");
  series.label = [](int row) { return QString::number(row); };
  series.when = [](int row) { return QString::number(row); };
  chart.SetSeries(series);
  QApplication::processEvents();  // shown and laid out, as the mission window is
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

// The size of the main window's chart (the window as it opens).
QSize MainWindowChartSize() {
  kvt::ui::MainWindow window;
  window.show();
  QApplication::processEvents();
  const auto* chart = window.findChild<kvt::ui::ChannelChart*>(kvt::ui::names::kChart);
  return chart ? chart->size() : QSize();
}

// Only zoom steps (or pan steps over `days`), `steps` of them, for a profiler to watch.
int Profile(const QString& archive, int steps, double days) {
  auto window = OpenWindow(archive);
  TrendCharts& charts = *window->Charts();
  const QCPRange whole = charts.ShownRange();
  for (int i = 0; i < steps; ++i) {
    if (days > 0) {
      const double from = whole.center() + (i % 100) * days / 10 * 86400.0;
      Step(charts, from, from + days * 86400.0);
      continue;
    }
    const double half = whole.size() / 2 * (i % 2 == 0 ? 0.85 : 1.0);
    Step(charts, whole.center() - half, whole.center() + half);
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--memory")) return PrintMemory(args[2]);
  if (args.size() >= 4 && args.size() <= 5 && args[1] == QStringLiteral("--profile")) {
    return Profile(args[3], args[2].toInt(), args.size() == 5 ? args[4].toDouble() : 0);
  }
  if (args.size() != 2) {
    std::fputs("usage: kvt-mission-bench ARCHIVE\n       kvt-mission-bench --memory ARCHIVE\n"
               "       kvt-mission-bench --profile STEPS ARCHIVE [PAN-DAYS]\n", stderr);
    return 2;
  }
  const QString archive = QFileInfo(args[1]).absoluteFilePath();
  // The main window keeps its settings in the folder it starts in and its archive in the user's data: a folder of their own.
  QTemporaryDir startFolder;
  QDir::setCurrent(startFolder.path());
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(startFolder.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(startFolder.filePath(QStringLiteral("data"))));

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
  if (!reader.store || !reader.store->Stats(stats).empty() || !stats.firstMs || !stats.lastMs) {
    std::fputs("kvt-mission-bench: the archive could not be read\n", stderr);
    return 2;
  }
  const QCPRange whole = charts.ShownRange();
  const int chartCount = static_cast<int>(charts.Channels().size());
  // One of the stacked charts: the widget's width, its share of the height.
  const QSize oneChart(charts.width(), charts.height() / chartCount);

  // The whole window: zoom and pan steps, then a zoom step's parts.
  const double zoom = ZoomSteps(charts, whole);
  const double panMonth = PanSteps(charts, whole, 30);
  const double panDay = PanSteps(charts, whole, 1);
  const bool dayShowsRecords = charts.ShowsRecords();
  const int dayPoints = charts.LoadedCount();
  charts.ShowRange(whole.lower, whole.upper);
  std::vector<double> reads;
  for (int i = 0; i < kSteps; ++i) reads.push_back(Milliseconds([&] { charts.Reload(); }));
  const double draw = DrawSteps(charts);

  // One chart alone at the size it has in the window.
  TrendCharts single;
  single.resize(oneChart);
  single.show();
  single.SetChannels({0});
  reader.store->KeepSumsInMemory(true);  // as the window keeps them
  single.SetArchive(reader.store.get(), kvt::TimeRange{stats.firstMs, *stats.lastMs + 1});
  QApplication::processEvents();
  single.Reload();
  single.repaint();
  const QCPRange singleWhole = single.ShownRange();
  const double singleZoom = ZoomSteps(single, singleWhole);
  single.ShowRange(singleWhole.lower, singleWhole.upper);
  const double singleDraw = DrawSteps(single);

  // The yardstick: the main chart at its own size (the main window as it opens, docs/window.png), and at one mission chart's.
  const double mainOwn = MainChartStep(kMainChartSize);
  const double mainSame = MainChartStep(oneChart);

  // Both windows as they open (the main window is not resizable: its chart is always this size).
  const QSize mainOpensChart = MainWindowChartSize();
  const double mainOpens = MainChartStep(mainOpensChart);
  window.reset();
  auto opens = OpenWindow(archive, std::nullopt);
  TrendCharts& opensCharts = *opens->Charts();
  const QSize missionOpensSize = opens->size();
  const QSize missionOpensChart(opensCharts.width(), opensCharts.height() / chartCount);
  const QCPRange opensWhole = opensCharts.ShownRange();
  const double opensZoom = ZoomSteps(opensCharts, opensWhole);
  const double opensPanMonth = PanSteps(opensCharts, opensWhole, 30);
  const double opensPanDay = PanSteps(opensCharts, opensWhole, 1);
  opens.reset();

  std::printf("archive: %s, %llu records, %llu passes\n", qPrintable(archive),
              static_cast<unsigned long long>(stats.records), static_cast<unsigned long long>(stats.passes));
  std::printf("window opened, three channels over the whole mission drawn: %8.1f ms\n", open);
  std::printf("memory: %.1f MB resident against %.1f MB on an empty archive: %+.1f MB (goal: at most +64 MB)\n",
              fullBytes / 1e6, emptyBytes / 1e6, (fullBytes - emptyBytes) / 1e6);
  std::printf("Times are medians of %d steps; ratios against the main chart at its own size / at one mission chart's.\n", kSteps);
  std::printf("main chart, 2,000 points, a zoom step redrawn, %4d x %3d px:        %6.2f ms\n", kMainChartSize.width(),
              kMainChartSize.height(), mainOwn);
  std::printf("main chart, 2,000 points, a zoom step redrawn, %4d x %3d px:        %6.2f ms: ratio %.2f to the first\n",
              oneChart.width(), oneChart.height(), mainSame, mainSame / mainOwn);
  auto line = [&](const char* what, double ms) {
    std::printf("%-68s %6.2f ms: ratio %5.2f / %5.2f\n", what, ms, ms / mainOwn, ms / mainSame);
  };
  std::printf("The mission window, %d charts of %d x %d px (goal: a step at most 2):\n", chartCount, oneChart.width(),
              oneChart.height());
  line("  zoom step over the whole mission (sums read, drawn):", zoom);
  line("    of it the read:", Median(reads));
  line("    of it the drawing:", draw);
  line("  pan step over 30 days:", panMonth);
  char day[96];
  std::snprintf(day, sizeof day, "  pan step over one day (%s, %d points):", dayShowsRecords ? "records" : "sums", dayPoints);
  line(day, panDay);
  line("  a zoom step per chart (the window's step / the charts):", zoom / chartCount);
  std::printf("One chart alone, %d x %d px, channel 0:\n", oneChart.width(), oneChart.height());
  line("  zoom step over the whole mission (sums read, drawn):", singleZoom);
  line("    of it the drawing:", singleDraw);
  std::printf("Both windows as they open: the main chart %d x %d px, %.2f ms; the mission window %d x %d, %d charts of %d x %d px (goal: a step at most 2):\n",
              mainOpensChart.width(), mainOpensChart.height(), mainOpens, missionOpensSize.width(),
              missionOpensSize.height(), chartCount, missionOpensChart.width(), missionOpensChart.height());
  auto opensLine = [&](const char* what, double ms) { std::printf("%-68s %6.2f ms: ratio %5.2f\n", what, ms, ms / mainOpens); };
  opensLine("  zoom step over the whole mission (sums read, drawn):", opensZoom);
  opensLine("  pan step over 30 days:", opensPanMonth);
  opensLine("  pan step over one day:", opensPanDay);
  return 0;
}
