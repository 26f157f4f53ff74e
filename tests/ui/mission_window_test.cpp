// The mission window over a small archive of three passes: the pass list
// and its limit marks, choosing and opening a pass (which stays chosen),
// channels added and removed under a zoom, bands and records and hovering
// them, the status bits, live following, the record table following the
// charts, a missing archive, what it remembers, and how it fits the screen.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <ctime>
#include <memory>
#include <optional>

#include "archive/archive_store.h"
#include "decoder/channels.h"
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

  // The window at `size` (none: as it opens).
  std::unique_ptr<MissionWindow> Open(const QString& settings = {}, std::optional<QSize> size = QSize(1400, 800),
                                      const Limits& limits = BatteryLimits()) {
    MissionWindow::Options options;
    options.archivePath = path;
    options.limits = limits;
    options.settingsPath = settings;
    auto window = std::make_unique<MissionWindow>(options);
    if (size) window->resize(*size);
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

// The x pixel of `ms` on the charts.
int XOf(const TrendCharts& charts, std::int64_t ms) {
  const QRect plot = charts.PlotRect(0);
  const QCPRange shown = charts.ShownRange();
  return plot.left() + static_cast<int>((Seconds(ms) - shown.lower) / shown.size() * plot.width());
}

// What is wrong with the texts the charts draw: a title not naming its
// channel in full, one text over another, or one outside the charts; empty
// when every text reads.
QString TextProblems(const TrendCharts& charts) {
  struct Drawn {
    QString text;
    QRect place;
  };
  std::vector<Drawn> texts;
  QStringList problems;
  const int count = static_cast<int>(charts.Channels().size());
  for (int i = 0; i < count; ++i) {
    const QString title = charts.Title(i);
    if (title != TrendCharts::ChannelLabel(charts.Channels()[static_cast<std::size_t>(i)])) problems << QStringLiteral("title cut: ") + title;
    if (charts.TitlePlace(i).width() < charts.fontMetrics().horizontalAdvance(title)) problems << QStringLiteral("title squeezed: ") + title;
    texts.push_back({title, charts.TitlePlace(i)});
    const auto ticks = charts.ValueTicks(i);
    if (ticks.size() < 2) problems << QStringLiteral("%1: %2 value ticks").arg(title).arg(ticks.size());
    for (const auto& tick : ticks) texts.push_back({title + QStringLiteral(" tick ") + tick.label, tick.place});
  }
  for (const auto& tick : charts.TimeTicks()) texts.push_back({QStringLiteral("time tick ") + tick.label, tick.place});
  for (std::size_t a = 0; a < texts.size(); ++a) {
    if (!charts.rect().contains(texts[a].place)) problems << texts[a].text + QStringLiteral(" outside");
    for (std::size_t b = a + 1; b < texts.size(); ++b) {
      if (texts[a].place.intersects(texts[b].place)) problems << texts[a].text + QStringLiteral(" over ") + texts[b].text;
    }
  }
  return problems.join(QStringLiteral("; "));
}

// Pixels of `image` that are reddish (a red limit band, however pale, or a red text).
int RedPixels(const QImage& image) {
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      red += colour.red() > colour.green() + 30 && colour.red() > colour.blue() + 30;
    }
  }
  return red;
}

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
    auto window = fixture.Open({}, QSize(1000, 700));  // fewer pixels than records, at 150 % too
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    QVERIFY(charts->ShowsAll());
    QVERIFY(!charts->ShowsRecords());  // 1,200 records over fewer pixels: sums
    QVERIFY(charts->LoadedCount() > 0 && charts->LoadedCount() <= charts->PlotWidth() * charts->devicePixelRatioF());
    QVERIFY(charts->ShownRange().lower < Seconds(kDec2026));
    // Hover over the middle of the first pass: its sums with min, mean, max; once the mouse rests, its stations.
    const QRect rect = charts->PlotRect(0);
    QVERIFY(rect.isValid());
    const QPoint middle(XOf(*charts, kDec2026 + 1000 * 1000), rect.center().y());
    QVERIFY2(charts->HoverText(middle).contains(QStringLiteral("min ")), qPrintable(charts->HoverText(middle)));
    charts->HoverRestsAt(middle);
    const QString text = charts->HoverText(middle);
    QVERIFY2(text.contains(QStringLiteral("min ")) && text.contains(QStringLiteral("DL1ABC")), qPrintable(text));

    // A range typed: the records themselves.
    window->FromEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(kDec2026 + 2 * kHour, Qt::UTC));
    window->ToEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(kDec2026 + 2 * kHour + 600'000, Qt::UTC));
    QMetaObject::invokeMethod(window->ToEdit(), "editingFinished");
    QVERIFY(!charts->ShowsAll());
    QVERIFY(charts->ShowsRecords());
    QCOMPARE(charts->LoadedCount(), 121);  // 10 minutes of records 5 s apart, both ends in
    const QString record = charts->HoverText(QPoint(XOf(*charts, kDec2026 + 2 * kHour + 300'000), rect.center().y()));
    QVERIFY2(record.startsWith(QStringLiteral("2026-12-01 12:05:00 UTC")) && record.contains(QStringLiteral(" V")) &&
                 record.contains(QStringLiteral("OK2XYZ")),
             qPrintable(record));

    // A double click shows the whole mission again.
    QTest::mouseDClick(charts, Qt::LeftButton, {}, rect.center());
    QVERIFY(charts->ShowsAll());
  }

  // Resting on a point keeps its values shown: the tool tip the rest brings
  // is the point's, and the charts' help shows only where no point is. The
  // stations of a pixel's records are read once the mouse rests on it, not
  // at every move.
  void hoverValuesStayWhileTheMouseRests() {
    Fixture fixture;
    fixture.AddThreePasses();
    // More records than the widest chart has pixels, on any screen: the whole mission shows pixels' sums.
    for (int pass = 3; pass < 9; ++pass) AddPass(fixture.path, kDec2026 + 2 * pass * kHour, 10, "ZL1XYZ", 1000 * pass);
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    QVERIFY(!charts->ShowsRecords());
    const int middle = charts->PlotRect(0).center().y();
    const auto at = [&](std::int64_t ms) { return QPoint(XOf(*charts, ms), middle); };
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

  // What the charts draw besides the values: a dotted grid line at each
  // tick, the zero line solid, the limits as bands (red beyond the red
  // limit, yellow between the yellow and the red).
  void theGridAndTheLimitsShow() {
    Fixture fixture;
    fixture.AddThreePasses();
    auto window = fixture.Open();
    QVERIFY(window);
    window->ChannelBox(2)->setChecked(true);  // Base Temp: from 95 °C down below zero
    TrendCharts* charts = window->Charts();
    charts->ShowRange(Seconds(kDec2026 + 2 * kHour), Seconds(kDec2026 + 2 * kHour + 1'995'000));  // the pass past the red limit
    QVERIFY(charts->ShowsRecords());
    const QImage image = charts->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The picture is drawn at the screen's own pixels: 1.5 of the widget's each on a display at 150 %.
    const double ratio = charts->devicePixelRatioF();
    const auto pixel = [ratio](double at) { return static_cast<int>(std::lround(at * ratio)); };
    // The share of a grid line's colour along the row of `y` (the best of the rows it may round to).
    const auto share = [&](const QRect& plot, int y, QRgb colour) {
      double best = 0;
      for (const int row : {pixel(y) - 1, pixel(y), pixel(y) + 1}) {
        int count = 0;
        for (int x = pixel(plot.left()) + 1; x < pixel(plot.right()); ++x) count += image.pixel(x, row) == colour;
        best = std::max(best, static_cast<double>(count) / (pixel(plot.right()) - pixel(plot.left()) - 1));
      }
      return best;
    };
    const QRgb grid = qRgb(200, 200, 200);
    const QRect temperature = charts->PlotRect(1);
    bool zeroSeen = false;
    for (const auto& tick : charts->ValueTicks(1)) {
      const int y = tick.place.center().y();
      if (y <= temperature.top() || y >= temperature.bottom()) continue;
      // The records' line crosses a grid line here and there: most of it shows.
      if (tick.at == 0) {
        zeroSeen = true;
        QVERIFY2(share(temperature, y, grid) > 0.8, qPrintable(tick.label));
      } else {
        QVERIFY2(share(temperature, y, grid) > 0.25 && share(temperature, y, grid) < 0.4, qPrintable(tick.label));
      }
    }
    QVERIFY(zeroSeen);

    // Battery bus: red above 12.0 V, yellow from 11.5 to 12.0 V, white below.
    const QRect battery = charts->PlotRect(0);
    const auto ticks = charts->ValueTicks(0);
    const auto rowOf = [&](double value) {
      const double top = ticks.back().place.center().y();
      const double bottom = ticks.front().place.center().y();
      return static_cast<int>(std::lround(bottom + (value - ticks.front().at) / (ticks.back().at - ticks.front().at) * (top - bottom)));
    };
    QVERIFY(ticks.size() >= 2);
    // Early in the pass, where its values are still low: off the records' line, off the grid lines.
    const int x = pixel(battery.left() + 20);
    const QColor red = image.pixelColor(x, pixel(rowOf(12.35)));
    QVERIFY2(red.red() > red.green() + 30 && red.red() > red.blue() + 30, qPrintable(red.name()));
    const QColor yellow = image.pixelColor(x, pixel(rowOf(11.65)));
    QVERIFY2(yellow.red() > 240 && yellow.green() > 220 && yellow.blue() < 200, qPrintable(yellow.name()));
    QCOMPARE(image.pixelColor(x, pixel(rowOf(11.2))).name(), QStringLiteral("#ffffff"));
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
    charts.SetArchive(nullptr, TimeRange{kDec2026 - 400 * 86400'000LL, kDec2026});  // a mission to show, no records
    struct Case {
      const char* name;
      double days;
      bool months;
    };
    for (const Case& c : {Case{"ten days", 10, false}, Case{"two years", 730, true}}) {
      const double from = Seconds(kDec2026) - 200 * 86400.0;  // from May, in summer time
      charts.ShowRange(from, from + c.days * 86400.0);
      const auto ticks = charts.TimeTicks();
      QVERIFY2(ticks.size() >= 3, c.name);
      for (const auto& tick : ticks) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tick.at * 1000), Qt::UTC);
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
    QVERIFY(charts->PlotRect(2).isValid());
    QCOMPARE(charts->ShownRange(), zoom);
    QCOMPARE(charts->Title(1), QStringLiteral("Base Temp (°C)"));

    window->ChannelBox(0)->setChecked(false);
    QCOMPARE(charts->Channels(), (std::vector<int>{2, 4}));
    QCOMPARE(charts->ShownRange(), zoom);
    QVERIFY(!charts->ShowsAll());

    // A wheel step on one chart zooms them all, about the time under the mouse.
    const QPointF top(charts->PlotRect(0).center());
    const double under = zoom.lower + (top.x() - charts->PlotLeft()) / charts->PlotWidth() * zoom.size();
    QWheelEvent wheel(top, charts->mapToGlobal(top), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(charts, &wheel);
    const QCPRange zoomed = charts->ShownRange();
    QVERIFY(zoomed.size() < zoom.size());
    QVERIFY(std::abs(zoomed.lower + (top.x() - charts->PlotLeft()) / charts->PlotWidth() * zoomed.size() - under) < 1);
  }

  // Asked with no archive, the data holds nothing: the same grid asked with one is read.
  void nothingReadIsNothingHeld() {
    Fixture fixture;
    fixture.AddThreePasses();
    OpenedArchive opened = ArchiveStore::Open(fixture.path, OpenMode::ReadOnly);
    QVERIFY2(opened.store, opened.error.c_str());
    const ColumnGrid grid = GridOver(Seconds(kDec2026), Seconds(kDec2026 + 5 * kHour), 5000, false);
    TrendData data;
    data.Read(nullptr, grid);
    QVERIFY(data.IsEmpty());
    data.Read(opened.store.get(), grid);
    QCOMPARE(data.Count(), 3 * kRecordsPerPass);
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
    const int reads = charts->Reads();

    // The wheel step itself reads the narrower range, once: no stale points drawn for a moment.
    const QRect rect = charts->PlotRect(0);
    QWheelEvent wheel(QPointF(rect.center()), charts->mapToGlobal(QPointF(rect.center())), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(charts, &wheel);
    const QCPRange zoomed = charts->ShownRange();
    QVERIFY(zoomed.size() < 1000);
    QVERIFY(charts->ShowsRecords());
    QCOMPARE(charts->LoadedCount(), static_cast<int>(std::floor(zoomed.upper / 5) - std::ceil(zoomed.lower / 5)) + 1);
    QCOMPARE(charts->Reads(), reads + 1);
    // Drawing it and hovering over it read nothing.
    charts->repaint();
    QMouseEvent hover(QEvent::MouseMove, QPointF(rect.center()), charts->mapToGlobal(QPointF(rect.center())), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(charts, &hover);
    QCOMPARE(charts->Reads(), reads + 1);

    // A paint still to come leaves the charts answering the wheel and a drag.
    charts->update();
    QCoreApplication::sendEvent(charts, &wheel);
    QVERIFY(charts->ShownRange().size() < zoomed.size());
    charts->update();
    const QCPRange beforeDrag = charts->ShownRange();
    const QPointF from(rect.center());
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
    QVERIFY2(window->Message().contains(QStringLiteral("fills as logs are opened or received")), qPrintable(window->Message()));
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
    const QRect rect = charts->PlotRect(0);
    QWheelEvent wheel(QPointF(rect.center()), charts->mapToGlobal(QPointF(rect.center())), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    for (int step = 0; step < 3; ++step) QCoreApplication::sendEvent(charts, &wheel);
    QCOMPARE(listed.size(), 1);
    QTRY_COMPARE(listed.size(), 2);
    QVERIFY(listsTheCharts());
    QVERIFY(table->RangeText().startsWith(QStringLiteral("2026-12-01 12:")));

    // A drag.
    const QPointF from(rect.center());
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

  // On the screen it is given (an ordinary one, a 1366 x 768 one at 150 %:
  // see CMakeLists.txt) the window opens within the free area, can be made
  // as small as the screen with three charts and the status bits, and the
  // table shows below the charts.
  void opensWithinTheScreen() {
    Fixture fixture;
    fixture.AddThreePasses();
    const QString settings = fixture.folder.filePath(QStringLiteral("mission.ini"));
    {
      auto first = fixture.Open(settings);
      QVERIFY(first);
      for (int c : {1, 2}) first->ChannelBox(c)->setChecked(true);
      first->StatusBox()->setChecked(true);
    }
    // Remembered larger than the screen: it opens within it all the same.
    auto window = fixture.Open(settings, std::nullopt);
    QVERIFY(window);
    QCOMPARE(window->Charts()->Channels(), (std::vector<int>{0, 1, 2}));
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                            .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())));
    QVERIFY2(window->minimumSizeHint().height() <= available.height(), qPrintable(QString::number(window->minimumSizeHint().height())));
    const auto* table = window->findChild<QWidget*>(QStringLiteral("tableSlot"));
    QVERIFY(table);
    QVERIFY(table->visibleRegion().boundingRect().height() >= 3 * table->fontMetrics().height());
  }

  // Three channels and the status bits, at the size the window opens at
  // and at 800 x 500: each chart's title names it in full, its value ticks
  // are as many as its height has room for without one label over another,
  // and what does not fit scrolls: every status row can be brought into view.
  void everyChartReadsAtEverySize() {
    Fixture fixture;
    fixture.AddThreePasses();
    for (const std::optional<QSize> size : {std::optional<QSize>(), std::optional<QSize>(QSize(800, 500))}) {
      const QString name = size ? QStringLiteral("800 x 500") : QStringLiteral("as it opens");
      auto window = fixture.Open({}, size);
      QVERIFY(window);
      for (int c : {1, 6}) window->ChannelBox(c)->setChecked(true);
      window->StatusBox()->setChecked(true);
      QApplication::processEvents();
      TrendCharts* charts = window->Charts();
      charts->repaint();
      QCOMPARE(charts->Channels().size(), std::size_t{3});
      const QString problems = TextProblems(*charts);
      QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems));

      StatusTimeline* timeline = window->Timeline();
      QVERIFY2(timeline->height() >= timeline->sizeHint().height(), qPrintable(name));
      auto* area = window->findChild<QScrollArea*>(QStringLiteral("chartScroll"));
      QVERIFY2(area && area->isAncestorOf(timeline), qPrintable(name));
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      const QRect shown = area->viewport()->rect();
      const QPoint lastRow = timeline->mapTo(area->viewport(), QPoint(0, timeline->height() - 1));
      QVERIFY2(shown.contains(lastRow), qPrintable(name));
    }
  }

  // A long pass of records a few seconds apart, zoomed out: its band and
  // mean run unbroken across every pixel column the pass spans.
  void aLongPassShowsNoFalseGaps() {
    Fixture fixture;
    {
      OpenedArchive opened = ArchiveStore::Open(fixture.path);
      QVERIFY(opened.store);
      std::string error;
      ArchiveStore::Batch batch = opened.store->Begin(error);
      for (int i = 0; i < 17'280 && error.empty(); ++i) {  // a day, 5 s apart
        error = batch.Add({kDec2026 + i * 5000LL, UsualTelemetryAx25(PayloadWith(i, static_cast<std::uint8_t>(100 + i % 50), 0)), "DL1ABC", "test", i});
      }
      QCOMPARE(QString::fromStdString(error.empty() ? batch.Commit() : error), QString());
    }
    auto window = fixture.Open();
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    QVERIFY(!charts->ShowsRecords());
    const QImage image = charts->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // In the image's pixels (1.5 of the widget's each on a display at 150 %).
    const double ratio = charts->devicePixelRatioF();
    const QRect plot = charts->PlotRect(0);
    const auto column = [&](std::int64_t ms) {
      const QCPRange shown = charts->ShownRange();
      return static_cast<int>((plot.left() + (Seconds(ms) - shown.lower) / shown.size() * plot.width()) * ratio);
    };
    QStringList empty;
    for (int x = column(kDec2026) + 1; x < column(kDec2026 + 86'400'000LL) - 1; ++x) {
      bool drawn = false;
      for (int y = static_cast<int>(plot.top() * ratio); y <= static_cast<int>(plot.bottom() * ratio) && !drawn; ++y) {
        const QRgb pixel = image.pixel(x, y);
        drawn = pixel == qRgb(160, 195, 240) || pixel == qRgb(0, 70, 170);  // the band's and the mean's colours
      }
      if (!drawn) empty << QString::number(x);
    }
    QVERIFY2(empty.isEmpty(), qPrintable(QStringLiteral("empty columns: ") + empty.join(QLatin1Char(' '))));
  }

  // No archive yet: the window says plainly how it fills, in no alarming
  // colour, and its axes show no made-up dates.
  void noArchiveYetSaysHowItFills() {
    Fixture fixture;
    auto window = fixture.Open();
    QVERIFY(window);
    for (int c : {1, 2}) window->ChannelBox(c)->setChecked(true);
    QApplication::processEvents();
    QVERIFY2(window->Message().contains(QStringLiteral("fills as logs are opened or received")), qPrintable(window->Message()));
    auto* message = window->findChild<QLabel*>(QStringLiteral("missionMessage"));
    QVERIFY(message && message->isVisible());
    QCOMPARE(RedPixels(message->grab().toImage()), 0);
    for (QDateTimeEdit* edit : {window->FromEdit(), window->ToEdit()}) {
      QVERIFY2(!edit->text().contains(QStringLiteral("2000")), qPrintable(edit->text()));
    }
    TrendCharts* charts = window->Charts();
    charts->repaint();
    for (const auto& tick : charts->TimeTicks()) QVERIFY2(!tick.label.contains(QStringLiteral("1970")), qPrintable(tick.label));
    for (int i = 0; i < 3; ++i) QVERIFY(charts->ValueTicks(i).empty());
    QCOMPARE(RedPixels(charts->grab().toImage()), 0);
  }

  // A stretch without records, on a channel whose red low limit lies above
  // anything shown: no red, no made-up value axis.
  void anEmptyStretchRaisesNoAlarm() {
    Fixture fixture;
    fixture.AddThreePasses();
    Limits limits{};
    limits[0].redLow = 10.0;
    limits[0].yellowLow = 10.2;
    auto window = fixture.Open({}, QSize(1400, 800), limits);
    QVERIFY(window);
    TrendCharts* charts = window->Charts();
    charts->ShowRange(Seconds(kDec2026 + kHour), Seconds(kDec2026 + kHour + 1800'000));
    charts->repaint();
    QCOMPARE(charts->LoadedCount(), 0);
    QCOMPARE(RedPixels(charts->grab().toImage().copy(charts->PlotRect(0))), 0);
    QVERIFY(charts->ValueTicks(0).empty());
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
