// The mission window over a small archive of three passes: the pass list
// and its limit marks, choosing and opening a pass (which stays chosen),
// channels added and removed under a zoom, bands and records and hovering
// them, the status bits, live following, the record table following the
// charts, a missing archive, and what it remembers.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <ctime>
#include <memory>

#include "archive/archive_store.h"
#include "decoder/channels.h"
#include "ui/mission/dotted_grid.h"
#include "ui/mission/mission_table.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/pass_list_model.h"
#include "ui/mission/record_table_model.h"
#include "ui/mission/status_timeline.h"
#include "ui/mission/trend_charts.h"

Q_DECLARE_METATYPE(kvt::TimeRange)

namespace kvt::ui {
namespace {

// 2026-12-01 10:00:00 UTC.
constexpr std::int64_t kDec2026 = 1796119200000;
constexpr std::int64_t kHour = 3'600'000;
constexpr int kRecordsPerPass = 400;

// Battery bus raw byte: 100 is 10.37 V; 200 is 12.62 V.
Payload PayloadWith(int n, std::uint8_t batteryRaw, std::uint8_t statusLow) {
  Payload payload{};
  payload[kEdacHighIndex] = static_cast<std::uint8_t>(n >> 8);
  payload[kEdacLowIndex] = static_cast<std::uint8_t>(n);
  payload[kStatusLowIndex] = statusLow;
  for (int c = 0; c < kChannelCount; ++c) payload[PayloadIndexOf(c)] = static_cast<std::uint8_t>(n * (c + 1));
  payload[PayloadIndexOf(0)] = batteryRaw;
  return payload;
}

// A pass of kRecordsPerPass records 5 s apart from `startMs`, battery bytes
// 100 to 100 + `rise`, status 1 with bit 7 set in every record.
void AddPass(const std::string& path, std::int64_t startMs, int rise, const std::string& station, int first) {
  OpenedArchive opened = ArchiveStore::Open(path);
  QVERIFY2(opened.store, opened.error.c_str());
  std::string error;
  ArchiveStore::Batch batch = opened.store->Begin(error);
  QCOMPARE(QString::fromStdString(error), QString());
  for (int i = 0; i < kRecordsPerPass; ++i) {
    const auto battery = static_cast<std::uint8_t>(100 + rise * i / (kRecordsPerPass - 1));
    const Payload payload = PayloadWith(first + i, battery, static_cast<std::uint8_t>(0x80 | (i & 1)));
    QCOMPARE(QString::fromStdString(batch.Add({startMs + i * 5000, UsualTelemetryAx25(payload), station, "test", first + i})),
             QString());
  }
  QCOMPARE(QString::fromStdString(batch.Commit()), QString());
}

Limits BatteryLimits() {
  Limits limits{};
  limits[0].yellowHigh = 11.5;  // raw 151
  limits[0].redHigh = 12.0;     // raw 172
  return limits;
}

struct Fixture {
  QTemporaryDir folder;
  std::string path = folder.filePath(QStringLiteral("archive.sqlite")).toStdString();

  // Three passes: one within the limits, one crossing the red limit, one the yellow.
  void AddThreePasses() {
    AddPass(path, kDec2026, 40, "DL1ABC", 0);
    AddPass(path, kDec2026 + 2 * kHour, 100, "OK2XYZ", 1000);
    AddPass(path, kDec2026 + 4 * kHour, 60, "VK3QRP", 2000);
  }

  std::unique_ptr<MissionWindow> Open(const QString& settings = {}) {
    MissionWindow::Options options;
    options.archivePath = path;
    options.limits = BatteryLimits();
    options.settingsPath = settings;
    auto window = std::make_unique<MissionWindow>(options);
    window->resize(1400, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    window->Charts()->Reload();  // at the width laid out
    return window;
  }
};

QString Cell(const MissionWindow& window, int row, int column) {
  return window.Passes()->data(window.Passes()->index(row, column), Qt::DisplayRole).toString();
}

double Seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

}  // namespace

class MissionWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qRegisterMetaType<kvt::TimeRange>(); }

  void passesAreListed() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    QCOMPARE(window->Message(), QString());
    QCOMPARE(window->Passes()->rowCount(), 3);
    QCOMPARE(Cell(*window, 0, PassListModel::StartColumn), QStringLiteral("2026-12-01 10:00:00"));
    QCOMPARE(Cell(*window, 1, PassListModel::StartColumn), QStringLiteral("2026-12-01 12:00:00"));
    QCOMPARE(Cell(*window, 0, PassListModel::DurationColumn), QStringLiteral("33:15"));
    QCOMPARE(Cell(*window, 2, PassListModel::RecordsColumn), QStringLiteral("400"));
    QCOMPARE(Cell(*window, 1, PassListModel::StationsColumn), QStringLiteral("OK2XYZ"));
  }

  void limitsAreMarkedPerPass() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    QVERIFY(window->Passes()->MarkOf(0) == std::nullopt);
    QVERIFY(window->Passes()->MarkOf(1) == LimitLevel::Red);
    QVERIFY(window->Passes()->MarkOf(2) == LimitLevel::Yellow);
    const QModelIndex red = window->Passes()->index(1, PassListModel::StartColumn);
    QVERIFY(!window->Passes()->data(red, Qt::DecorationRole).isNull());
    QVERIFY(window->Passes()->data(red, Qt::ToolTipRole).toString().contains(QStringLiteral("red limit 12")));
    QVERIFY(window->Passes()->data(window->Passes()->index(0, 0), Qt::DecorationRole).isNull());

    // Limits changed: the marks follow.
    Limits none{};
    window->SetLimits(none);
    QVERIFY(window->Passes()->MarkOf(1) == std::nullopt);
  }

  void choosingAPassShowsItAndEnterOpensIt() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    QSignalSpy chosen(window.get(), &MissionWindow::RangeChosen);
    QSignalSpy opened(window.get(), &MissionWindow::PassOpened);
    window->PassView()->setFocus();
    window->PassView()->setCurrentIndex(window->Passes()->index(1, 0));
    QCOMPARE(chosen.size(), 1);
    const auto range = chosen.at(0).at(0).value<TimeRange>();
    QVERIFY(range.fromMs == kDec2026 + 2 * kHour);
    QVERIFY(range.toMs == kDec2026 + 2 * kHour + (kRecordsPerPass - 1) * 5000 + 1);
    const QCPRange shown = window->Charts()->ShownRange();
    QVERIFY(shown.lower <= Seconds(*range.fromMs) && shown.upper >= Seconds(*range.toMs));
    QVERIFY(shown.size() < 2 * 3600);
    QVERIFY(!window->Charts()->ShowsAll());
    QVERIFY(window->Charts()->ShowsRecords());  // 400 records, more pixels

    QTest::keyClick(window->PassView(), Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.at(0).at(0).value<TimeRange>().fromMs == range.fromMs);
  }

  // The pass chosen stays chosen, its charts and its record table, whatever
  // comes: passes above it, another station's earlier reception of it, its
  // own records as they are received. Enter and a double click open it.
  void theChosenPassStaysChosen() {
    const struct {
      const char* name;
      int row;                  // of the pass chosen
      std::int64_t addedFromMs;  // a pass of records from then on comes
    } cases[] = {
        {"an earlier log", 1, kDec2026 - 4 * kHour},
        {"another station heard it first", 1, kDec2026 + 2 * kHour - 62'500},
        {"its records received", 2, kDec2026 + 4 * kHour + kRecordsPerPass * 5000},
    };
    for (const auto& c : cases) {
      Fixture fixture;
      fixture.AddThreePasses();
      auto window = fixture.Open();
      QVERIFY(window);
      QSignalSpy chosen(window.get(), &MissionWindow::RangeChosen);
      QSignalSpy opened(window.get(), &MissionWindow::PassOpened);
      QTableView* list = window->PassView();
      list->setFocus();
      list->setCurrentIndex(window->Passes()->index(c.row, 0));
      const std::int64_t chosenStart = window->Passes()->Pass(c.row).firstMs;

      AddPass(fixture.path, c.addedFromMs, 0, "ZL1XYZ", 5000);
      window->ArchiveChanged();
      const QModelIndexList selected = list->selectionModel()->selectedRows();
      QVERIFY2(selected.size() == 1, c.name);
      const int row = selected.front().row();
      const BucketStats& pass = window->Passes()->Pass(row);
      QVERIFY2(pass.firstMs <= chosenStart && chosenStart <= pass.lastMs, c.name);
      QVERIFY2(list->currentIndex().row() == row, c.name);
      const TimeRange range = window->Passes()->RangeOf(row);
      const QCPRange shown = window->Charts()->ShownRange();
      QVERIFY2(shown.lower <= Seconds(*range.fromMs) && shown.upper >= Seconds(*range.toMs), c.name);
      const auto listed = chosen.last().at(0).value<TimeRange>();
      QVERIFY2(listed.fromMs == range.fromMs && listed.toMs == range.toMs, c.name);

      QTest::keyClick(list, Qt::Key_Return);
      const QPoint onIt = list->visualRect(list->currentIndex()).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onIt);  // a double click: a click, then the second press
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onIt);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onIt);
      QVERIFY2(opened.size() == 2, c.name);
      for (const QList<QVariant>& open : opened) {
        const auto range = open.at(0).value<TimeRange>();
        QVERIFY2(range.fromMs == pass.firstMs && range.toMs == pass.lastMs + 1, c.name);
      }
    }
  }

  void wholeMissionShowsBandsAndARangeShowsRecords() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    QVERIFY(charts->ShowsAll());
    QVERIFY(!charts->ShowsRecords());  // 1,200 records over fewer pixels: sums
    QVERIFY(charts->LoadedCount() > 0 && charts->LoadedCount() <= charts->PlotWidth());
    QVERIFY(charts->ShownRange().lower < Seconds(kDec2026));
    // Hover over the middle of the first pass: its sums with min, mean, max.
    QCPAxisRect* rect = charts->ChartOf(0);
    QVERIFY(rect);
    const int x = qRound(rect->axis(QCPAxis::atBottom)->coordToPixel(Seconds(kDec2026 + 1000 * 1000)));
    const QString text = charts->HoverText(QPoint(x, rect->center().y()));
    QVERIFY2(text.contains(QStringLiteral("min ")) && text.contains(QStringLiteral("DL1ABC")), qPrintable(text));

    // A range typed: the records themselves.
    window->FromEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(kDec2026 + 2 * kHour, Qt::UTC));
    window->ToEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(kDec2026 + 2 * kHour + 600'000, Qt::UTC));
    QMetaObject::invokeMethod(window->ToEdit(), "editingFinished");
    QVERIFY(!charts->ShowsAll());
    QVERIFY(charts->ShowsRecords());
    QCOMPARE(charts->LoadedCount(), 121);  // 10 minutes of records 5 s apart, both ends in
    const int recordX = qRound(rect->axis(QCPAxis::atBottom)->coordToPixel(Seconds(kDec2026 + 2 * kHour + 300'000)));
    const QString record = charts->HoverText(QPoint(recordX, rect->center().y()));
    QVERIFY2(record.startsWith(QStringLiteral("2026-12-01 12:05:00 UTC")) && record.contains(QStringLiteral(" V")) &&
                 record.contains(QStringLiteral("OK2XYZ")),
             qPrintable(record));

    // A double click shows the whole mission again.
    QTest::mouseDClick(charts, Qt::LeftButton, {}, rect->center());
    QVERIFY(charts->ShowsAll());
  }

  // Resting on a point keeps its values shown: the tool tip the rest brings
  // is the point's, and the charts' help shows only where no point is. The
  // stations of a pixel's records are read once the mouse rests on it, not
  // at every move.
  void hoverValuesStayWhileTheMouseRests() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    QVERIFY(!charts->ShowsRecords());
    QCPAxisRect* rect = charts->ChartOf(0);
    QCPAxis* time = rect->axis(QCPAxis::atBottom);
    const auto at = [&](std::int64_t ms) { return QPoint(qRound(time->coordToPixel(Seconds(ms))), rect->center().y()); };
    const auto move = [&](QPoint pos) {
      QMouseEvent event(QEvent::MouseMove, QPointF(pos), charts->mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(charts, &event);
    };
    const auto rest = [&](QPoint pos) {
      QHelpEvent event(QEvent::ToolTip, pos, charts->mapToGlobal(pos));
      QCoreApplication::sendEvent(charts, &event);
    };

    // Across the first pass pixel by pixel: its values at once, no station read for them.
    const QPoint first = at(kDec2026);
    const QPoint last = at(kDec2026 + (kRecordsPerPass - 1) * 5000);
    for (int x = first.x(); x <= last.x(); ++x) move(QPoint(x, first.y()));
    QVERIFY2(QToolTip::text().contains(QStringLiteral("min ")), qPrintable(QToolTip::text()));
    QCOMPARE(charts->StationLookups(), 0);
    // Resting: the stations, read once; the rest's tool tip is still the point's.
    QTRY_VERIFY2(QToolTip::text().contains(QStringLiteral("DL1ABC")), qPrintable(QToolTip::text()));
    rest(last);
    QVERIFY2(QToolTip::text().contains(QStringLiteral("min ")) && QToolTip::text().contains(QStringLiteral("DL1ABC")),
             qPrintable(QToolTip::text()));
    QCOMPARE(charts->StationLookups(), 1);

    // Between the passes, where no point is: the help.
    move(at(kDec2026 + kHour));
    rest(at(kDec2026 + kHour));
    QVERIFY2(QToolTip::text().startsWith(QStringLiteral("Wheel: zoom")), qPrintable(QToolTip::text()));
  }

  // The band is written straight into the window's image on screen, and
  // drawn as an image of its own where it cannot be: both give the same pixels.
  void theBandOnScreenIsTheBandOfAPicture() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    charts->replot(QCustomPlot::rpImmediateRefresh);
    const QRect plot = charts->ChartOf(0)->rect();
    const QImage screen = charts->grab().toImage().copy(plot).convertToFormat(QImage::Format_RGB32);
    // An image the band cannot be written into straight: ARGB32 (not premultiplied).
    QImage drawn(charts->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
      QCPPainter painter(&drawn);
      charts->toPainter(&painter, charts->width(), charts->height());
    }
    const QImage picture = drawn.copy(plot).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), plot.size());
    int bandPixels = 0;
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) bandPixels += screen.pixel(x, y) == qRgb(160, 195, 240);  // the band's colour
    }
    QVERIFY(bandPixels > 0);
    QCOMPARE(screen, picture);
  }

  // The grid lines are copies of one dotted line: the same pixels as the
  // axes' own grid, the zero line (solid) and the limit bands under the
  // lines included; on a display scaled by 150 % as well, where a copy would
  // stretch the dots.
  void theGridIsTheAxesOwnGrid() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    charts->replot(QCustomPlot::rpImmediateRefresh);
    charts->ChartOf(0)->axis(QCPAxis::atLeft)->setRange(-1, 13.5);
    charts->replot(QCustomPlot::rpImmediateRefresh);
    const auto pictures = [charts] {
      return std::pair(charts->grab().toImage(), charts->toPixmap(charts->width(), charts->height(), 1.5).toImage());
    };
    const auto copied = pictures();
    const QList<DottedGrid*> grids = charts->findChildren<DottedGrid*>();
    QCOMPARE(grids.size(), 2 * static_cast<int>(charts->Channels().size()));
    for (DottedGrid* grid : grids) grid->setVisible(false);
    for (int i = 0; i < static_cast<int>(charts->Channels().size()); ++i) {
      for (QCPAxis* axis : charts->ChartOf(i)->axes()) axis->grid()->setVisible(true);
    }
    charts->replot(QCustomPlot::rpImmediateRefresh);
    const auto stroked = pictures();
    QCOMPARE(copied.first, stroked.first);
    QCOMPARE(copied.second, stroked.second);
  }

  // The time axis is in UTC wherever the station is: in a zone with summer
  // time, day ticks still fall on midnight UTC and month ticks on the first.
  void timeTicksFallOnUtcMidnightsInAnyZone() {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    TrendCharts charts;
    charts.resize(1200, 400);
    charts.SetChannels({0});
    struct Case {
      const char* name;
      double days;
      bool months;
    };
    for (const Case& c : {Case{"ten days", 10, false}, Case{"two years", 730, true}}) {
      const double from = Seconds(kDec2026) - 200 * 86400.0;  // from May, in summer time
      charts.ShowRange(from, from + c.days * 86400.0);
      charts.replot(QCustomPlot::rpImmediateRefresh);
      const QVector<double> ticks = charts.ChartOf(0)->axis(QCPAxis::atBottom)->tickVector();
      QVERIFY2(ticks.size() >= 3, c.name);
      for (const double tick : ticks) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tick * 1000), Qt::UTC);
        QVERIFY2(at.time() == QTime(0, 0), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), at.toString(Qt::ISODate))));
        if (c.months) QVERIFY2(at.date().day() == 1, qPrintable(at.toString(Qt::ISODate)));
      }
    }
    if (zone.isNull()) qunsetenv("TZ");
    else qputenv("TZ", zone);
    tzset();
  }

  void channelsAddedAndRemovedKeepTheZoom() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    QCOMPARE(charts->Channels(), std::vector<int>{0});
    charts->ShowRange(Seconds(kDec2026 + kHour), Seconds(kDec2026 + 3 * kHour));
    const QCPRange zoom = charts->ShownRange();

    window->ChannelBox(2)->setChecked(true);
    window->ChannelBox(4)->setChecked(true);
    QCOMPARE(charts->Channels(), (std::vector<int>{0, 2, 4}));
    QVERIFY(charts->ChartOf(2));
    QCOMPARE(charts->ShownRange(), zoom);
    for (int i = 0; i < 3; ++i) QCOMPARE(charts->ChartOf(i)->axis(QCPAxis::atBottom)->range(), zoom);
    QCOMPARE(charts->ChartOf(1)->axis(QCPAxis::atLeft)->label(), QStringLiteral("Base Temp (°C)"));

    window->ChannelBox(0)->setChecked(false);
    QCOMPARE(charts->Channels(), (std::vector<int>{2, 4}));
    QCOMPARE(charts->ShownRange(), zoom);
    QVERIFY(!charts->ShowsAll());

    // A wheel step on one chart moves them all.
    charts->replot();
    QCPAxisRect* top = charts->ChartOf(0);
    QWheelEvent wheel(QPointF(top->center()), charts->mapToGlobal(QPointF(top->center())), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(charts, &wheel);
    QVERIFY(charts->ShownRange().size() < zoom.size());
    QCOMPARE(charts->ChartOf(1)->axis(QCPAxis::atBottom)->range(), charts->ShownRange());
  }

  void aWheelStepDrawsTheNewRangesRecords() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    const double start = Seconds(kDec2026 + 2 * kHour);
    charts->ShowRange(start, start + 1000);
    QCOMPARE(charts->LoadedCount(), 201);
    charts->replot();

    // The redraw of the wheel step itself reads the narrower range: no stale points drawn for a moment.
    QCPAxisRect* rect = charts->ChartOf(0);
    QWheelEvent wheel(QPointF(rect->center()), charts->mapToGlobal(QPointF(rect->center())), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(charts, &wheel);
    const QCPRange zoomed = charts->ShownRange();
    QVERIFY(zoomed.size() < 1000);
    QVERIFY(charts->ShowsRecords());
    QCOMPARE(charts->LoadedCount(), static_cast<int>(std::floor(zoomed.upper / 5) - std::ceil(zoomed.lower / 5)) + 1);

    // A replot whose paint event is still to come leaves the charts answering the wheel and a drag.
    charts->replot(QCustomPlot::rpQueuedRefresh);
    QCoreApplication::sendEvent(charts, &wheel);
    QVERIFY(charts->ShownRange().size() < zoomed.size());
    charts->replot(QCustomPlot::rpQueuedRefresh);
    const QCPRange beforeDrag = charts->ShownRange();
    const QPointF from(rect->center());
    const QPointF to = from - QPointF(100, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, charts->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, charts->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, charts->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent* event : {&press, &move, &release}) QCoreApplication::sendEvent(charts, event);
    QVERIFY(charts->ShownRange().lower > beforeDrag.lower);
    QCOMPARE(charts->ShownRange().size(), beforeDrag.size());
  }

  void statusBitsShowOnDemand() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    QVERIFY(!window->Timeline()->isVisible());
    window->StatusBox()->setChecked(true);
    QVERIFY(window->Timeline()->isVisible());
    window->Charts()->Reload();
    QCOMPARE(window->Charts()->StatusSamples().size(), std::size_t{3 * kRecordsPerPass});
    StatusTimeline* timeline = window->Timeline();
    QCOMPARE(timeline->Columns(), window->Charts()->PlotWidth());
    // Over the first pass: status 1 bit 7 set in all, bit 0 in some, bit 6 in none.
    const QCPRange shown = window->Charts()->ShownRange();
    const int column = static_cast<int>((Seconds(kDec2026 + 1000 * 1000) - shown.lower) / shown.size() * timeline->Columns());
    QCOMPARE(timeline->CellAt(0, column), StatusTimeline::Cell::SetInAll);
    QCOMPARE(timeline->CellAt(7, column), StatusTimeline::Cell::SetInSome);
    QCOMPARE(timeline->CellAt(1, column), StatusTimeline::Cell::Clear);
    QCOMPARE(StatusTimeline::RowName(0), QStringLiteral("1.7 Time Out"));
  }

  void followsRecordsAddedLater() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    const double endBefore = charts->ShownRange().upper;

    // Records the main window archived: the list and the whole mission grow.
    AddPass(fixture.path, kDec2026 + 6 * kHour, 0, "DL1ABC", 3000);
    window->ArchiveChanged();
    QCOMPARE(window->Passes()->rowCount(), 4);
    QVERIFY(charts->ShowsAll());
    QVERIFY(charts->ShownRange().upper > endBefore + 3600);

    // The user zooms; another program adds a pass: the poll finds it, the zoom stays.
    charts->ShowRange(Seconds(kDec2026), Seconds(kDec2026 + kHour));
    const QCPRange zoom = charts->ShownRange();
    AddPass(fixture.path, kDec2026 + 8 * kHour, 0, "OK2XYZ", 4000);
    QTRY_COMPARE_WITH_TIMEOUT(window->Passes()->rowCount(), 5, 5000);
    QCOMPARE(charts->ShownRange(), zoom);
    QVERIFY(!charts->ShowsAll());
  }

  void aMissingArchiveIsToldAndFoundOnceMade() {
    Fixture fixture;
    auto window = fixture.Open();
    QVERIFY(window);
    QVERIFY(!window->HasArchive());
    QVERIFY2(window->Message().contains(QStringLiteral("no archive there yet")), qPrintable(window->Message()));
    QCOMPARE(window->Passes()->rowCount(), 0);
    window->ChannelBox(1)->setChecked(true);  // nothing to read: no crash

    fixture.AddThreePasses();
    QTRY_VERIFY_WITH_TIMEOUT(window->HasArchive(), 5000);
    QCOMPARE(window->Passes()->rowCount(), 3);
    QCOMPARE(window->Message(), QString());
  }

  void aForeignFileIsToldNotOpened() {
    Fixture fixture;
    QFile foreign(QString::fromStdString(fixture.path));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("not an archive at all, just text\n");
    foreign.close();
    auto window = fixture.Open();
    QVERIFY(window);
    QVERIFY(!window->HasArchive());
    QVERIFY(!window->Message().isEmpty());
  }

  void channelsAndStatusChoiceAreRemembered() {
    Fixture fixture;
    fixture.AddThreePasses();
    const QString settings = fixture.folder.filePath(QStringLiteral("mission.ini"));
    {
      auto window = fixture.Open(settings);
      QVERIFY(window);
      window->ChannelBox(5)->setChecked(true);
      window->StatusBox()->setChecked(true);
      window->close();
    }
    auto again = fixture.Open(settings);
    QVERIFY(again);
    QCOMPARE(again->Charts()->Channels(), (std::vector<int>{0, 5}));
    QVERIFY(again->StatusBox()->isChecked());
  }

  // The record table lists what the charts show: a pass chosen or a range
  // typed at once; the wheel, a drag, Ctrl+0 and Whole Mission once the
  // charts rest a moment (a pass chosen meanwhile wins); a pass being
  // received grows in it.
  void theTableListsWhatTheChartsShow() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    auto* table = new MissionTable(fixture.path, BatteryLimits(), nullptr, ".");
    window->SetTable(table);
    QSignalSpy listed(window.get(), &MissionWindow::RangeChosen);
    TrendCharts* charts = window->Charts();
    const auto listsTheCharts = [&] {
      const QCPRange shown = charts->ShownRange();
      const auto range = listed.last().at(0).value<TimeRange>();
      return range.fromMs == static_cast<std::int64_t>(std::floor(shown.lower * 1000)) &&
             range.toMs == static_cast<std::int64_t>(std::ceil(shown.upper * 1000)) + 1 &&
             table->Model()->Count() == static_cast<std::uint64_t>(charts->LoadedCount());
    };
    QCOMPARE(table->RangeText(), QStringLiteral("The whole mission"));
    QCOMPARE(table->CountText(), QStringLiteral("1,200 records"));

    window->PassView()->setCurrentIndex(window->Passes()->index(1, 0));
    QCOMPARE(table->RangeText(), QStringLiteral("2026-12-01 12:00:00 to 12:33:15 UTC"));
    QCOMPARE(table->CountText(), QStringLiteral("400 records"));

    // Wheel steps: listed once the charts rest.
    QCPAxisRect* rect = charts->ChartOf(0);
    QWheelEvent wheel(QPointF(rect->center()), charts->mapToGlobal(QPointF(rect->center())), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    for (int step = 0; step < 3; ++step) QCoreApplication::sendEvent(charts, &wheel);
    QCOMPARE(listed.size(), 1);
    QTRY_COMPARE(listed.size(), 2);
    QVERIFY(listsTheCharts());
    QVERIFY(table->RangeText().startsWith(QStringLiteral("2026-12-01 12:")));

    // A drag.
    const QPointF from(rect->center());
    const QPointF to = from + QPointF(60, 0);
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent event(type, at, charts->mapToGlobal(at), button, held, Qt::NoModifier);
      QCoreApplication::sendEvent(charts, &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QTRY_COMPARE(listed.size(), 3);
    QVERIFY(listsTheCharts());

    // Ctrl+0.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(charts, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(charts->ShowsAll());
    QTRY_COMPARE(table->RangeText(), QStringLiteral("The whole mission"));
    QCOMPARE(table->CountText(), QStringLiteral("1,200 records"));

    // A pass chosen before the charts rest from a zoom: the pass stays listed.
    for (int step = 0; step < 3; ++step) QCoreApplication::sendEvent(charts, &wheel);
    window->PassView()->setCurrentIndex(window->Passes()->index(0, 0));
    QCOMPARE(table->RangeText(), QStringLiteral("2026-12-01 10:00:00 to 10:33:15 UTC"));
    QTest::qWait(600);
    QCOMPARE(table->RangeText(), QStringLiteral("2026-12-01 10:00:00 to 10:33:15 UTC"));
    QCOMPARE(table->CountText(), QStringLiteral("400 records"));

    // Whole Mission.
    window->findChild<QPushButton*>(QStringLiteral("wholeMission"))->click();
    QTRY_COMPARE(table->RangeText(), QStringLiteral("The whole mission"));
    QCOMPARE(table->CountText(), QStringLiteral("1,200 records"));

    // The last pass chosen, being received: its new records come into the table, its rows keep their place.
    window->PassView()->setCurrentIndex(window->Passes()->index(2, 0));
    QCOMPARE(table->CountText(), QStringLiteral("400 records"));
    QItemSelectionModel* rows = table->View()->selectionModel();
    rows->select(QItemSelection(table->Model()->index(5, 0), table->Model()->index(6, 0)),
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    AddPass(fixture.path, kDec2026 + 4 * kHour + kRecordsPerPass * 5000, 0, "ZL1XYZ", 5000);
    QTRY_COMPARE(table->CountText(), QStringLiteral("800 records"));  // found by the poll
    QCOMPARE(table->RangeText(), QStringLiteral("2026-12-01 14:00:00 to 15:06:35 UTC"));
    QCOMPARE(rows->selectedRows().size(), 2);
    QCOMPARE(rows->selectedRows().front().row(), 5);
  }

  void tableTakesItsPlace() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    auto* table = new QTableView;
    window->SetTableWidget(table);
    QVERIFY(table->isVisible());
    QVERIFY(window->exportSelectionAction());
    QCOMPARE(window->exportSelectionAction()->text(), QStringLiteral("&Export Selection…"));
  }
};

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::MissionWindowTest)
#include "mission_window_test.moc"
