// How long a log takes to load into the window, against the command-line
// decoder on the same log in the same run, and how long the chart of all its
// records takes to draw.
//
//   kvt-window-bench LOG COMMAND_LINE_DECODER
//
// The window runs on whatever platform Qt is given (the script uses offscreen).
// Both loads run with the reports off: the window's switch is turned off and
// the command line gets --no-reports. Each figure is the best of a few runs.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "ui/channel_chart.h"
#include "ui/main_window.h"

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

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: kvt-window-bench LOG COMMAND_LINE_DECODER\n");
    return 2;
  }
  const QString log = QFileInfo(args[1]).absoluteFilePath();
  const QString commandLine = QFileInfo(args[2]).absoluteFilePath();

  // The window keeps its settings file in the folder it starts in.
  QTemporaryDir startFolder;
  QDir::setCurrent(startFolder.path());
  kvt::ui::MainWindow window;
  window.show();
  QApplication::processEvents();
  window.findChild<QAction*>(QStringLiteral("WriteTLMFile"))->trigger();  // reports off
  auto* chart = window.findChild<kvt::ui::ChannelChart*>(QStringLiteral("MSChart1"));

  std::vector<double> windowLoads;
  std::vector<double> commandLineLoads;
  for (int run = 0; run < kLoadRuns; ++run) {
    commandLineLoads.push_back(Milliseconds([&] {
      QProcess process;
      process.start(commandLine, {QStringLiteral("--no-reports"), log});
      process.waitForFinished(-1);
    }));
    // Until the window has drawn the chart of channel 0.
    windowLoads.push_back(Milliseconds([&] {
      window.LoadLog(log);
      QApplication::processEvents();
    }));
  }

  std::vector<double> fills;
  std::vector<double> draws;
  for (int run = 0; run < kDrawRuns; ++run) {
    auto* option = window.findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(run % 7));
    fills.push_back(Milliseconds([&] { option->click(); }));
    draws.push_back(Milliseconds([&] { chart->replot(QCustomPlot::rpImmediateRefresh); }));
  }

  const double windowLoad = Best(windowLoads);
  const double cli = Best(commandLineLoads);
  std::printf("log: %s, %d telemetry records\n", qPrintable(log), window.RecordCount());
  std::printf("window load, chart included:        %8.1f ms (best of %d)\n", windowLoad, kLoadRuns);
  std::printf("command line --no-reports:          %8.1f ms (best of %d, process start included)\n", cli, kLoadRuns);
  std::printf("ratio window / command line:        %8.2f   (goal: at most 2)\n", windowLoad / cli);
  std::printf("chart: fill %d rows from the records: %6.1f ms (median of %d)\n", window.RecordCount(), Median(fills),
              kDrawRuns);
  std::printf("chart: redraw %d points:             %6.1f ms (median of %d)\n", chart->graph(0)->dataCount(),
              Median(draws), kDrawRuns);
  return 0;
}
