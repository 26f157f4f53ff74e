#pragma once
// The passes to come, under the mission window's pass list: the next few
// that culminate at the minimum elevation or higher (rise UTC, a countdown
// to it, duration, highest elevation) and the next one's track on the sky.
// Without element sets or the station's place, one line on how to get them.

#include <QWidget>

#include <functional>
#include <vector>

#include "orbit/pass_finder.h"
#include "ui/mission/mission_sky.h"

class QBoxLayout;
class QLabel;
class QTableWidget;
class QTimer;

namespace kvt::ui {

class SkyTrackView;

class NextPassesPanel : public QWidget {
  Q_OBJECT

 public:
  // The time now; the system's clock in the program, the tests' own in theirs.
  using Clock = std::function<orbit::UnixTime()>;
  enum Column { RiseColumn, CountdownColumn, DurationColumn, MaxElevationColumn, ColumnCount };
  static constexpr int kPassesShown = 4;

  explicit NextPassesPanel(Clock clock, QWidget* parent = nullptr);

  void SetSky(const MissionSky& sky);
  // The countdowns again; the passes anew once the first has set. Once a second while shown.
  void Tick();

  const std::vector<orbit::Pass>& Passes() const { return passes_; }
  QLabel* Hint() const { return hint_; }
  QTableWidget* Table() const { return table_; }
  SkyTrackView* Track() const { return track_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void WorkOutPasses(orbit::UnixTime now);
  void ShowCountdowns(orbit::UnixTime now);

  Clock clock_;
  MissionSky sky_;
  std::vector<orbit::Pass> passes_;
  QBoxLayout* body_ = nullptr;
  bool sideBySide_ = true;  // the list and the sky; else one above the other
  QLabel* hint_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* trackTitle_ = nullptr;
  SkyTrackView* track_ = nullptr;
  QTimer* ticks_ = nullptr;
};

}  // namespace kvt::ui
