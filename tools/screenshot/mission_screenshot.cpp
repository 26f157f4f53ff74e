// Pictures of the mission window for the documentation: an archive of two
// months of passes (made in a temporary folder, three stations, limits on
// the battery bus that some passes cross), the window on it with three
// channels stacked over the whole mission and the status bits, the pass
// list and the record table below, saved as a PNG.
//
//   kvt-mission-screenshot [--screen | --size WxH] [--pass N] [--sky] PICTURE.png
//
//   --screen  the window filling the screen's free area, and the whole screen
//             saved (for the small display at 150 %)
//   --size    the window at that size (1920x1080 unless told)
//   --pass    choose pass N (1-based) in the list, the charts and the table showing it
//   --sky     the satellite's element set kept (a made-up orbit) and the
//             station's place known: the passes lie where the satellite
//             was overhead, the list shows their sky, and the next passes
//             are counted down to from a while after the last

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "archive/archive_store.h"
#include "archive/pass_index.h"
#include "orbit/element_history.h"
#include "orbit/pass_finder.h"
#include "tools/frame_kit.h"
#include "tools/pass_model.h"
#include "tools/random_source.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/pass_list_model.h"
#include "ui/mission/trend_charts.h"

namespace {

// 2026-10-01 00:00:00 UTC.
constexpr std::int64_t kStartMs = 1790812800000;
constexpr int kPasses = 120;
constexpr const char* kStations[] = {"DL1ABC", "OK2XYZ", "VK3QRP"};

// A made-up satellite on a sun-synchronous orbit, its epoch the archive's first day.
constexpr const char* kElementLine1 = "1 99999U 26001A   26274.00000000  .00001234  00000-0  12345-3 0  999";
constexpr const char* kElementLine2 = "2 99999  97.5000 120.0000 0012345  90.0000 270.0000 15.20000000    1";
const kvt::orbit::Place kStation{49.73145, 8.95564, 0};

// A line with its checksum: its digits summed, a minus counting one, modulo 10.
std::string WithChecksum(std::string line) {
  int sum = 0;
  for (const char c : line) sum += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
  return line + static_cast<char>('0' + sum % 10);
}

kvt::orbit::ElementHistory Orbit() {
  std::string error;
  const auto set = kvt::orbit::ParseElementSet(WithChecksum(kElementLine1), WithChecksum(kElementLine2), "ZEVORIN");
  return set.set ? kvt::orbit::ElementHistory::Of({*set.set}, error) : kvt::orbit::ElementHistory();
}

// The satellite's passes over the station culminating at 15° or higher, the archive's first kPasses.
std::vector<kvt::orbit::Pass> SkyPasses() {
  const kvt::orbit::ElementHistory orbit = Orbit();
  std::vector<kvt::orbit::Pass> passes =
      kvt::orbit::PassFinder(orbit, kStation).Between(kStartMs / 1000.0, kStartMs / 1000.0 + 60 * 86400.0, 15);
  if (passes.size() > static_cast<std::size_t>(kPasses)) passes.resize(kPasses);
  return passes;
}

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// Two passes a day, about 150 records each, a station each; every fifth heard by a second one too.
std::string MakeArchive(const std::string& path, bool sky) {
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path);
  if (!opened.store) return opened.error;
  kvt::logmaker::RandomSource random(11);
  std::string error;
  kvt::ArchiveStore::Batch batch = opened.store->Begin(error);
  if (!error.empty()) return error;
  if (sky) {
    const std::string line1 = WithChecksum(kElementLine1), line2 = WithChecksum(kElementLine2);
    error = batch.AddElementSet({99999, kStartMs, "ZEVORIN", line1, line2});
  }
  // With the sky, each pass heard from 20 s after the rise to 20 s before the set.
  const std::vector<kvt::orbit::Pass> skyPasses = sky ? SkyPasses() : std::vector<kvt::orbit::Pass>();
  const int passes = sky ? static_cast<int>(skyPasses.size()) : kPasses;
  for (int pass = 0; pass < passes && error.empty(); ++pass) {
    kvt::logmaker::PassModel model(random);
    std::int64_t start = 0;
    int records = 0;
    if (sky) {
      const kvt::orbit::Pass& overhead = skyPasses[static_cast<std::size_t>(pass)];
      start = static_cast<std::int64_t>(overhead.aos * 1000) + 20'000;
      records = static_cast<int>((overhead.los - overhead.aos - 40) / 5);
    } else {
      start = kStartMs + pass * 12 * 3'600'000LL + static_cast<std::int64_t>(random.Between(0, 3'600'000));
      records = static_cast<int>(random.Between(100, 180));
    }
    double seconds = 0;
    for (int i = 0; i < records && error.empty(); ++i) {
      seconds += random.Between(4.0, 6.0);
      const kvt::Payload payload = model.TelemetryAt(seconds + pass * 5400.0);
      const auto ms = start + static_cast<std::int64_t>(seconds * 1000);
      const std::string station = kStations[pass % 3];
      error = batch.Add({ms, kvt::logmaker::TelemetryAx25(payload), station, "screenshot", pass * 1000 + i});
      if (error.empty() && pass % 5 == 0) {
        error = batch.Add({ms + 800, kvt::logmaker::TelemetryAx25(payload), kStations[(pass + 1) % 3], "screenshot", i});
      }
    }
  }
  return error.empty() ? batch.Commit() : error;
}

// Battery bus limits that the highest passes cross: yellow at the 80th, red at the 95th percentile of the passes' maxima.
kvt::Limits LimitsFor(const std::string& path) {
  kvt::Limits limits{};
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path, kvt::OpenMode::ReadOnly);
  kvt::PassIndex index;
  if (!opened.store || !index.Refresh(*opened.store).empty() || index.Passes().empty()) return limits;
  std::vector<double> highs;
  for (const kvt::BucketStats& pass : index.Passes()) highs.push_back(pass.Max(0));
  std::sort(highs.begin(), highs.end());
  limits[0].yellowHigh = highs[highs.size() * 80 / 100];
  limits[0].redHigh = highs[highs.size() * 95 / 100];
  return limits;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption wholeScreen(QStringLiteral("screen"), QStringLiteral("Picture of the whole screen."));
  const QCommandLineOption pass(QStringLiteral("pass"), QStringLiteral("Pass to choose."), QStringLiteral("N"));
  const QCommandLineOption sky(QStringLiteral("sky"), QStringLiteral("Element sets and the station's place known."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("The window's size."), QStringLiteral("WxH"),
                                QStringLiteral("1920x1080"));
  parser.addOptions({wholeScreen, pass, size, sky});
  parser.process(app);
  if (parser.positionalArguments().size() != 1) {
    std::fputs("usage: kvt-mission-screenshot [--screen | --size WxH] [--pass N] [--sky] PICTURE.png\n", stderr);
    return 2;
  }
  const QString picture = QFileInfo(parser.positionalArguments()[0]).absoluteFilePath();
  QDir().mkpath(QFileInfo(picture).absolutePath());

  QTemporaryDir folder;
  const std::string archive = folder.filePath(QStringLiteral("archive.sqlite")).toStdString();
  if (const std::string error = MakeArchive(archive, parser.isSet(sky)); !error.empty()) {
    std::fprintf(stderr, "kvt-mission-screenshot: %s\n", error.c_str());
    return 2;
  }
  kvt::ui::MissionWindow::Options options;
  options.archivePath = archive;
  options.limits = LimitsFor(archive);
  if (parser.isSet(sky)) {
    // Now: a while after the last pass received, the next one 25 minutes off.
    const kvt::orbit::ElementHistory orbit = Orbit();
    const std::vector<kvt::orbit::Pass> received = SkyPasses();
    const double last = received.empty() ? kStartMs / 1000.0 : received.back().los;
    const auto next = kvt::orbit::PassFinder(orbit, kStation).Next(last + 6 * 3600, last + 3 * 86400, 15);
    const double now = next ? next->aos - 25 * 60 - 17 : last + 6 * 3600;
    options.place = kStation;
    options.minElevationDeg = 15;
    options.clock = [now] { return now; };
  }
  kvt::ui::MissionWindow window(options);
  auto* table = new kvt::ui::MissionTable(archive, options.limits);
  window.SetTableWidget(table);
  QObject::connect(&window, &kvt::ui::MissionWindow::RangeChosen, table, &kvt::ui::MissionTable::ShowRange);
  for (int c : {0, 1, 2}) window.ChannelBox(c)->setChecked(true);
  window.StatusBox()->setChecked(true);
  if (parser.isSet(wholeScreen)) {
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
  } else {
    const QStringList wide = parser.value(size).split(QLatin1Char('x'));
    window.resize(wide.value(0).toInt(), wide.value(1).toInt());
    window.show();
  }
  Settle();
  window.Charts()->Reload();
  if (parser.isSet(pass)) {
    const int row = parser.value(pass).toInt() - 1;
    window.PassView()->selectRow(row);
    window.PassView()->scrollTo(window.Passes()->index(row, 0));
  }
  Settle();

  const QPixmap shot = parser.isSet(wholeScreen) ? window.screen()->grabWindow(0) : window.grab();
  if (!shot.save(picture)) {
    std::fprintf(stderr, "kvt-mission-screenshot: cannot write %s\n", qPrintable(picture));
    return 1;
  }
  std::printf("%s (%dx%d)\n", qPrintable(picture), shot.width(), shot.height());
  return 0;
}
