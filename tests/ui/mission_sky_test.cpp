// The sky in the mission window: each received pass's highest elevation and
// azimuths at rise and set in the pass list, and the next passes with the
// next one's track on the sky; a line on how to get what is missing where
// the element sets or the station's place are not known.

#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "archive/archive_store.h"
#include "decoder/channels.h"
#include "orbit/element_history.h"
#include "orbit/pass_finder.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/pass_list_model.h"
#include "ui/mission/sky_track_view.h"
#include "ui/user_config.h"
#include "ui/window/mission_command.h"
#include "tests/ui/window_fixtures.h"
#include "tests/ui/answer_modal.h"
#include "ui/dialogs/share_dialog.h"

namespace kvt::ui {
namespace {

constexpr const char* kIssLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kIssLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
constexpr orbit::UnixTime kEvening = 1221933000;  // 2008-09-20T17:50Z, before the pass rising at 18:18
const orbit::Place kStation{49.73145, 8.95564, 0};  // the window asks for no height

orbit::ElementHistory IssHistory() {
  std::string error;
  const orbit::ElementSetReading reading = orbit::ParseElementSet(kIssLine1, kIssLine2, "ISS");
  return orbit::ElementHistory::Of({*reading.set}, error);
}

// The passes over the station from the evening on, as the orbit code finds them.
std::vector<orbit::Pass> IssPasses(double minElevationDeg = 0) {
  static const orbit::ElementHistory history = IssHistory();
  return orbit::PassFinder(history, kStation).Between(kEvening, kEvening + 86400, minElevationDeg);
}

QString Degrees(double value) { return QStringLiteral("%1°").arg(std::lround(value)); }

struct Fixture {
  QTemporaryDir folder;
  std::string path = folder.filePath(QStringLiteral("archive.sqlite")).toStdString();

  // Records 10 s apart over [fromS, toS].
  void AddRecords(orbit::UnixTime fromS, orbit::UnixTime toS, int first) {
    OpenedArchive opened = ArchiveStore::Open(path);
    QVERIFY2(opened.store, opened.error.c_str());
    std::string error;
    ArchiveStore::Batch batch = opened.store->Begin(error);
    int n = first;
    for (auto t = static_cast<std::int64_t>(fromS * 1000); t <= static_cast<std::int64_t>(toS * 1000); t += 10'000, ++n) {
      Payload payload{};
      payload[kEdacHighIndex] = static_cast<std::uint8_t>(n >> 8);
      payload[kEdacLowIndex] = static_cast<std::uint8_t>(n);
      QCOMPARE(QString::fromStdString(batch.Add({t, UsualTelemetryAx25(payload), "DL1ABC", "test", n})), QString());
    }
    QCOMPARE(QString::fromStdString(batch.Commit()), QString());
  }

  void AddElementSet() {
    OpenedArchive opened = ArchiveStore::Open(path);
    QVERIFY2(opened.store, opened.error.c_str());
    std::string error;
    ArchiveStore::Batch batch = opened.store->Begin(error);
    const orbit::ElementSetReading reading = orbit::ParseElementSet(kIssLine1, kIssLine2, "ISS");
    QCOMPARE(QString::fromStdString(batch.AddElementSet({25544, static_cast<std::int64_t>(reading.set->epoch * 1000),
                                                         "ISS", kIssLine1, kIssLine2})),
             QString());
    QCOMPARE(QString::fromStdString(batch.Commit()), QString());
  }

  // A reception over the first pass from a little before its rise to a little after its set,
  // and one three quarters of an orbit later, when the satellite was below the station's horizon.
  void AddTwoReceptions() {
    const orbit::Pass pass = IssPasses().front();
    AddRecords(pass.aos - 30, pass.los + 30, 0);
    AddRecords(pass.los + 3600, pass.los + 3900, 1000);
  }

  std::unique_ptr<MissionWindow> Open(std::optional<orbit::Place> place, orbit::UnixTime* now = nullptr) {
    MissionWindow::Options options;
    options.archivePath = path;
    options.place = place;
    options.minElevationDeg = 10;
    options.clock = [now] { return now ? *now : kEvening; };
    auto window = std::make_unique<MissionWindow>(options);
    window->resize(1400, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    return window;
  }
};

QString Cell(const MissionWindow& window, int row, int column) {
  return window.Passes()->data(window.Passes()->index(row, column), Qt::DisplayRole).toString();
}

QStringList SkyCells(const MissionWindow& window, int row) {
  return {Cell(window, row, PassListModel::MaxElevationColumn), Cell(window, row, PassListModel::RiseAzimuthColumn),
          Cell(window, row, PassListModel::SetAzimuthColumn)};
}

class MissionSkyTest : public QObject {
  Q_OBJECT

 private slots:
  void passListShowsTheSkyOfEachPassOnceSetsAreKnown() {
    Fixture fixture;
    fixture.AddTwoReceptions();
    const auto window = fixture.Open(kStation);
    QVERIFY(window);
    QCOMPARE(window->Passes()->rowCount(), 2);
    const QStringList blank{QString(), QString(), QString()};
    QCOMPARE(SkyCells(*window, 0), blank);  // no element set yet

    // Sets kept by another program: the archive changed, the columns fill.
    fixture.AddElementSet();
    window->ArchiveChanged();
    const orbit::Pass pass = IssPasses().front();
    QCOMPARE(SkyCells(*window, 0), (QStringList{Degrees(pass.maxElevationDeg), Degrees(pass.aosAzimuthDeg),
                                                Degrees(pass.losAzimuthDeg)}));
    QCOMPARE(SkyCells(*window, 1), blank);  // the satellite was not over the station

    // Without the station's place, nothing to tell.
    const auto nowhere = fixture.Open(std::nullopt);
    QVERIFY(nowhere);
    QCOMPARE(SkyCells(*nowhere, 0), blank);
  }

  void theSharingPositionIsTheStationsPlace() {
    const testing::UserConfigFolder config;
    Fixture fixture;
    fixture.path = config.ArchivePath();
    fixture.AddTwoReceptions();
    fixture.AddElementSet();
    MainWindow window;
    const auto open = [&window] {
      testing::Find<QAction>(window, QLatin1String(names::kMissionCommand))->trigger();
      return window.findChild<MissionCommand*>()->Window();
    };
    QCOMPARE(SkyCells(*open(), 0), (QStringList{QString(), QString(), QString()}));  // no position given yet

    // Given in Settings → Share Frames… while the mission window is open: its sky follows.
    MissionWindow* mission = window.findChild<MissionCommand*>()->Window();
    AnswerNextModal<ShareDialog>([](ShareDialog* dialog) {
      testing::Find<QLineEdit>(*dialog, "SharePosition")->setText(QStringLiteral("49.73145,8.95564"));
      dialog->accept();
    });
    testing::Find<QAction>(window, QLatin1String(names::kShareCommand))->trigger();
    const orbit::Pass pass = IssPasses().front();
    QCOMPARE(Cell(*mission, 0, PassListModel::MaxElevationColumn), Degrees(pass.maxElevationDeg));
    QVERIFY2(!mission->NextPasses()->Hint()->text().contains(QStringLiteral("Share Frames")),
             qPrintable(mission->NextPasses()->Hint()->text()));
  }

  void nextPassesCountDownAndTheNextOneIsDrawnOnTheSky() {
    Fixture fixture;
    fixture.AddTwoReceptions();
    fixture.AddElementSet();
    orbit::UnixTime now = kEvening;
    const auto window = fixture.Open(kStation, &now);
    QVERIFY(window);
    NextPassesPanel* panel = window->NextPasses();
    const std::vector<orbit::Pass> expected = IssPasses(10);
    QVERIFY(expected.size() >= 2);
    QVERIFY(panel->Table()->isVisible());
    QVERIFY(!panel->Hint()->isVisible());
    QCOMPARE(panel->Table()->rowCount(), std::min<int>(NextPassesPanel::kPassesShown, static_cast<int>(expected.size())));
    const auto text = [panel](int row, int column) { return panel->Table()->item(row, column)->text(); };
    QCOMPARE(text(0, NextPassesPanel::RiseColumn),
             QDateTime::fromSecsSinceEpoch(static_cast<qint64>(expected[0].aos), Qt::UTC).toString(QStringLiteral("MM-dd HH:mm:ss")));
    QCOMPARE(text(0, NextPassesPanel::MaxElevationColumn), Degrees(expected[0].maxElevationDeg));
    QCOMPARE(text(1, NextPassesPanel::MaxElevationColumn), Degrees(expected[1].maxElevationDeg));

    // The countdown follows the clock; once the pass rose it says so, once it set the next one leads.
    const auto countdown = [&](orbit::UnixTime at) {
      now = at;
      panel->Tick();
      return text(0, NextPassesPanel::CountdownColumn);
    };
    const double toRise = std::ceil(expected[0].aos - kEvening);
    QCOMPARE(countdown(kEvening), QStringLiteral("%1:%2").arg(static_cast<int>(toRise) / 60).arg(static_cast<int>(toRise) % 60, 2, 10, QLatin1Char('0')));
    QCOMPARE(countdown(expected[0].aos - 61), QStringLiteral("1:01"));
    QCOMPARE(countdown(expected[0].aos + 1), QStringLiteral("now"));
    countdown(expected[0].los + 1);
    QCOMPARE(panel->Passes().front().aos, expected[1].aos);

    // The track: from the rise at its azimuth on the horizon, through the culmination, to the set.
    const std::vector<orbit::LookAngles>& track = panel->Track()->Track();
    QVERIFY(track.size() > 10);
    QVERIFY(std::abs(track.front().elevationDeg) < 0.5);
    QVERIFY(std::abs(track.front().azimuthDeg - expected[1].aosAzimuthDeg) < 0.5);
    double highest = 0;
    for (const orbit::LookAngles& look : track) highest = std::max(highest, look.elevationDeg);
    QVERIFY(std::abs(highest - expected[1].maxElevationDeg) < 1);
    // Drawn: the culmination's point is the track's colour, not the sky's.
    const QImage picture = panel->Track()->grab().toImage();
    const auto top = std::max_element(track.begin(), track.end(), [](const auto& a, const auto& b) { return a.elevationDeg < b.elevationDeg; });
    const QPoint culmination = panel->Track()->PointOf(top->azimuthDeg, top->elevationDeg).toPoint() * picture.devicePixelRatio();
    QVERIFY(picture.pixelColor(culmination) != panel->Track()->palette().color(QPalette::Base));
  }

  void withoutSetsOrPlaceOneLineSaysHowToGetThem() {
    struct Case {
      bool sets;
      bool place;
      QStringList says;
    };
    const Case cases[] = {
        {false, true, {QStringLiteral("zevorin-kvt-archive tle add FILE")}},
        {true, false, {QStringLiteral("Share Frames")}},
        {false, false, {QStringLiteral("zevorin-kvt-archive tle add FILE"), QStringLiteral("Share Frames")}},
    };
    for (const Case& one : cases) {
      Fixture fixture;
      fixture.AddTwoReceptions();
      if (one.sets) fixture.AddElementSet();
      const auto window = fixture.Open(one.place ? std::optional(kStation) : std::nullopt);
      QVERIFY(window);
      NextPassesPanel* panel = window->NextPasses();
      QVERIFY(panel->Hint()->isVisible());
      for (const QString& words : one.says) QVERIFY2(panel->Hint()->text().contains(words), qPrintable(panel->Hint()->text()));
      QVERIFY(!panel->Table()->isVisible());
      QVERIFY(!panel->Track()->isVisible());
    }
  }
};

}  // namespace
}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::MissionSkyTest)
#include "mission_sky_test.moc"
