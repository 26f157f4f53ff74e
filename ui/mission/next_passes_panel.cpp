/*
 * Lists the next few passes of the satellite over the station and draws the first one's track on
 * the sky. SetSky stores the element sets and the station's place, sets the hint line and works
 * the passes out at once. While the panel is shown, a one-second timer calls Tick, which only
 * rewrites the countdown cells until the first pass has set and then works the whole list out
 * anew. WorkOutPasses fills the table rows and the track, and ShowCountdowns then writes the
 * countdown column of those same rows. resizeEvent picks between the side-by-side and the stacked
 * layout, which decides whether the track's title is shown.
 */
#include "ui/mission/next_passes_panel.h"

#include <QDateTime>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "ui/mission/sky_track_view.h"

namespace kvt::ui {
namespace {

// Passes are sought only up to two days after now; the limit is counted from now, not from the
// last pass found.
constexpr double kLookAheadS = 2 * orbit::kSecondsPerDay;
// The track is sampled every ten seconds of the pass.
constexpr double kTrackStepS = 10;

QString UtcText(orbit::UnixTime t, const QString& format) {
  // Cut to whole seconds before the milliseconds, so 12.7 s shows as 12 s.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(t)) * 1000, Qt::UTC).toString(format);
}

// "1:02:03", "4:05"; whole seconds, rounded up, so that 0:00 is the moment itself.
QString Span(double seconds) {
  // Negative spans count as zero. Traces: 59.2 s rounds up to 60 and shows "1:00"; 3725 s shows
  // "1:02:05"; 90000 s shows "1d 1h".
  const long s = static_cast<long>(std::ceil(std::max(seconds, 0.0)));
  if (s >= 86400) return QStringLiteral("%1d %2h").arg(s / 86400).arg(s / 3600 % 24);
  if (s < 3600) return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

NextPassesPanel::NextPassesPanel(Clock clock, QWidget* parent) : QWidget(parent), clock_(std::move(clock)) {
  setObjectName(QStringLiteral("nextPasses"));
  hint_ = new QLabel;
  hint_->setObjectName(QStringLiteral("nextPassesHint"));
  hint_->setWordWrap(true);
  hint_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the command, to copy

  table_ = new QTableWidget(0, ColumnCount);
  table_->setObjectName(QStringLiteral("nextPassList"));
  table_->setHorizontalHeaderLabels({tr("Rise (UTC)"), tr("In"), tr("Duration"), tr("Max el.")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  // Room for the passes listed, whatever the panel's height.
  table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() +
                         table_->verticalHeader()->defaultSectionSize() * kPassesShown + 2 * table_->frameWidth());
  table_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

  trackTitle_ = new QLabel;
  trackTitle_->setWordWrap(true);
  track_ = new SkyTrackView;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 0, 6);
  auto* title = new QLabel(tr("Next passes"));
  layout->addWidget(title);
  layout->addWidget(hint_);
  // The list and the sky side by side where the panel is wide enough, else one above the other.
  auto* listSide = new QVBoxLayout;
  listSide->addWidget(table_);
  listSide->addWidget(trackTitle_);
  listSide->addStretch(1);
  body_ = new QBoxLayout(QBoxLayout::LeftToRight);
  body_->addLayout(listSide, 1);
  body_->addWidget(track_, 0, Qt::AlignTop | Qt::AlignHCenter);
  layout->addLayout(body_, 1);

  ticks_ = new QTimer(this);
  ticks_->setInterval(1000);
  connect(ticks_, &QTimer::timeout, this, &NextPassesPanel::Tick);
  // With an empty sky this sets the hint and hides the list before any real sky is given.
  SetSky({});
}

// The table's width is its frame plus each column's current width; the panel goes side by side
// only when that width, the track's preferred width and twice the spacing all fit.
void NextPassesPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  int tableWidth = 2 * table_->frameWidth();
  for (int column = 0; column < ColumnCount; ++column) tableWidth += table_->horizontalHeader()->sectionSize(column);
  sideBySide_ = width() >= tableWidth + track_->sizeHint().width() + 2 * body_->spacing();
  body_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // One above the other, the height is short: the next pass's words go to the picture's tool tip.
  trackTitle_->setVisible(sideBySide_ && !passes_.empty());
}

void NextPassesPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Tick runs at once so the countdowns are current on showing; the timer then runs only while
  // shown, because hideEvent stops it.
  Tick();
  ticks_->start();
}

void NextPassesPanel::hideEvent(QHideEvent* event) {
  ticks_->stop();
  QWidget::hideEvent(event);
}

void NextPassesPanel::SetSky(const MissionSky& sky) {
  sky_ = sky;
  QString hint;
  const bool sets = sky_.history && !sky_.history->Empty();
  // Each missing piece gets its own line; with both element sets and place known, the hint is left
  // empty.
  if (!sets && !sky_.place) {
    hint = tr("For the next passes: element sets in the archive (zevorin-kvt-archive tle add FILE) and the station's "
              "position (Settings → Share Frames…).");
  } else if (!sets) {
    hint = tr("For the next passes: element sets in the archive (zevorin-kvt-archive tle add FILE).");
  } else if (!sky_.place) {
    hint = tr("For the next passes: the station's position (Settings → Share Frames…).");
  }
  hint_->setText(hint);
  WorkOutPasses(clock_());
}

void NextPassesPanel::Tick() {
  const orbit::UnixTime now = clock_();
  // The list is worked out again only once now is past the first pass's set, e.g. a pass setting
  // at 1000 s is dropped on the first tick after 1000 s.
  if (!passes_.empty() && now > passes_.front().los) WorkOutPasses(now);
  else ShowCountdowns(now);
}

void NextPassesPanel::WorkOutPasses(orbit::UnixTime now) {
  passes_.clear();
  std::vector<orbit::LookAngles> track;
  if (sky_.Known()) {
    const orbit::PassFinder finder(*sky_.history, *sky_.place);
    // Each search starts one second after the previous pass set, so the same pass is not found
    // twice. The loop ends at kPassesShown passes or at the first search that finds none.
    for (orbit::UnixTime after = now; static_cast<int>(passes_.size()) < kPassesShown;) {
      const auto pass = finder.Next(after, now + kLookAheadS, sky_.minElevationDeg);
      if (!pass) break;
      passes_.push_back(*pass);
      after = pass->los + 1;
    }
    if (!passes_.empty()) {
      const orbit::Pass& next = passes_.front();
      // Steps from rise in ten-second steps, the last one clamped to the set. For a rise at 0 and
      // a set at 25, the track is sampled at 0, 10, 20 and 25. A time with no look angles is
      // skipped.
      for (orbit::UnixTime t = next.aos; t < next.los + kTrackStepS; t += kTrackStepS) {
        if (const auto look = finder.LookAt(std::min(t, next.los))) track.push_back(*look);
      }
    }
  }
  const bool known = sky_.Known();
  // Known but empty: the hint says so, naming the minimum elevation.
  if (known && passes_.empty()) {
    hint_->setText(tr("No pass above %1 in the next two days.").arg(DegreesText(sky_.minElevationDeg)));
  }
  // The hint shows only while there is something missing or no pass to list.
  hint_->setVisible(!hint_->text().isEmpty() && (!known || passes_.empty()));
  table_->setVisible(!passes_.empty());
  trackTitle_->setVisible(sideBySide_ && !passes_.empty());
  track_->setVisible(!passes_.empty());
  track_->SetTrack(std::move(track));

  table_->setRowCount(static_cast<int>(passes_.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const orbit::Pass& pass = passes_[static_cast<std::size_t>(row)];
    // The countdown cell starts empty; ShowCountdowns fills it at the end of this method.
    const QString cells[ColumnCount] = {UtcText(pass.aos, QStringLiteral("MM-dd HH:mm:ss")), QString(),
                                        Span(pass.los - pass.aos), DegreesText(pass.maxElevationDeg)};
    for (int column = 0; column < ColumnCount; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column != RiseColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    }
  }
  if (!passes_.empty()) {
    const orbit::Pass& next = passes_.front();
    trackTitle_->setText(tr("Next pass: rises %1 UTC at %2, culminates at %3, sets at %4")
                             .arg(UtcText(next.aos, QStringLiteral("HH:mm")), DegreesText(next.aosAzimuthDeg),
                                  DegreesText(next.maxElevationDeg), DegreesText(next.losAzimuthDeg)));
  }
  // The tool tip carries the title's words, which the stacked layout hides.
  track_->setToolTip(passes_.empty() ? QString() : trackTitle_->text());
  ShowCountdowns(now);
}

void NextPassesPanel::ShowCountdowns(orbit::UnixTime now) {
  for (int row = 0; row < table_->rowCount(); ++row) {
    const orbit::Pass& pass = passes_[static_cast<std::size_t>(row)];
    // From a pass's rise onward its cell reads "now"; a later pass keeps counting down.
    const QString text = now < pass.aos ? Span(pass.aos - now) : tr("now");
    if (QTableWidgetItem* item = table_->item(row, CountdownColumn)) item->setText(text);
  }
}

}  // namespace kvt::ui
