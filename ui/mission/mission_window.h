#pragma once
// The mission window (View → Mission…): the archive's passes, the trends of
// the chosen channels over the mission or a range of it, the status bits
// on demand, and below them the record table of what the charts show.
//
// It reads the archive alone (opened read-only) and follows it: the main
// window says when it archived records (ArchiveChanged), and a poll once a
// second while the window shows notices another program's. The pass list,
// the charts and the range grow; a range the user chose stays.

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive_store.h"
#include "limits/channel_limits.h"
#include "orbit/place.h"
#include "ui/mission/mission_sky.h"
#include "ui/mission/next_passes_panel.h"

class QAction;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

namespace kvt::ui {

class MissionTable;
class PassListModel;
class StatusTimeline;
class TrendCharts;

class MissionWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Options {
    std::string archivePath;  // the file system's bytes, as given
    // limits.ini, read again on LimitsChanged(); empty: `limits` alone.
    QString limitsPath;
    Limits limits{};
    // Where the window's size, place, channels and status choice are kept
    // (an INI file); empty: nothing is remembered.
    QString settingsPath;
    // The station's place (the sharing settings' position) and the satellite
    // whose element sets tell the sky (0: the archive's newest set's).
    std::optional<orbit::Place> place;
    long norad = 0;
    double minElevationDeg = 0;  // of the next passes listed
    NextPassesPanel::Clock clock;  // none: the system's
  };

  explicit MissionWindow(Options options, QWidget* parent = nullptr);
  ~MissionWindow() override;

  // The record table's place under the charts (the window takes ownership).
  void SetTableWidget(QWidget* table);
  // The record table in its place, listing what the charts show and following the archive.
  void SetTable(MissionTable* table);
  QAction* exportSelectionAction() const { return exportSelection_; }

  // What the window shows, for the program and its tests.
  QTableView* PassView() const { return passView_; }
  PassListModel* Passes() const { return passModel_; }
  TrendCharts* Charts() const { return charts_; }
  StatusTimeline* Timeline() const { return timeline_; }
  NextPassesPanel* NextPasses() const { return nextPasses_; }
  QCheckBox* ChannelBox(int channel) const { return channelBoxes_[static_cast<std::size_t>(channel)]; }
  QCheckBox* StatusBox() const { return statusBox_; }
  QDateTimeEdit* FromEdit() const { return fromEdit_; }
  QDateTimeEdit* ToEdit() const { return toEdit_; }
  // The message shown when the archive cannot be read (empty when it can).
  QString Message() const;
  bool HasArchive() const { return store_ != nullptr; }

 public slots:
  // The archive got records (the main window archived some): read what is new.
  void ArchiveChanged();
  // limits.ini changed: read it again.
  void LimitsChanged();
  void SetLimits(const Limits& limits);
  // The station's place, satellite and minimum elevation as the settings now have them.
  void SetStation(std::optional<orbit::Place> place, long norad, double minElevationDeg);

 signals:
  // The record table lists this range: the charts', at once for a pass chosen
  // or a range typed, else once the charts rest (all open: the whole mission).
  void RangeChosen(kvt::TimeRange range);
  // Enter or a double click on a pass: the main window's record view shows it.
  void PassOpened(kvt::TimeRange range);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildChartPanel();
  void OpenArchive();
  void Poll();
  // `fault`: something went wrong (shown in red); else what comes next.
  void ShowMessage(const QString& text, bool fault = true);
  void EnableRange(bool records);
  void FitToScreen();
  void ChannelsToggled();
  void RangeEdited();
  void OnRangeShown(double fromSeconds, double toSeconds, bool all);
  void OnPassChosen();
  // Shows the pass chosen over `range` in the charts and the table.
  void ShowPass(const TimeRange& range);
  // After new records: the pass chosen selected again wherever it now is,
  // shown again as it grew where the charts showed it (`follow`).
  void KeepChosenPass(bool follow);
  void UpdateTimeline();
  // The record table lists `range` (a message only when it is another than the last).
  void ListInTable(const TimeRange& range);
  // What the charts show, as the table lists it: the pass chosen, a range, or the whole mission.
  TimeRange ChartsRange() const;
  void ZoomBy(double factor);
  void PanBy(double fraction);
  void SaveSettings() const;
  void RestoreSettings();

  Options options_;
  std::unique_ptr<ArchiveStore> store_;
  std::int64_t dataVersion_ = 0;
  QTimer poll_;

  MissionSky sky_;
  NextPassesPanel* nextPasses_ = nullptr;
  PassListModel* passModel_ = nullptr;
  QTableView* passView_ = nullptr;
  // The pass chosen, as last read: found again by its start when passes come or merge.
  std::optional<TimeRange> chosenPass_;
  bool reselecting_ = false;  // the pass chosen is being selected again by the window, not the user
  QLabel* passCount_ = nullptr;
  TrendCharts* charts_ = nullptr;
  StatusTimeline* timeline_ = nullptr;
  std::array<QCheckBox*, kChannelCount> channelBoxes_{};
  QCheckBox* statusBox_ = nullptr;
  QDateTimeEdit* fromEdit_ = nullptr;
  QDateTimeEdit* toEdit_ = nullptr;
  QPushButton* wholeButton_ = nullptr;
  QLabel* message_ = nullptr;
  QSplitter* rightSplit_ = nullptr;
  bool chartSplitRestored_ = false;  // the charts' and the table's share, as the user left them
  QSplitter* mainSplit_ = nullptr;
  QWidget* tableSlot_ = nullptr;
  MissionTable* table_ = nullptr;
  TimeRange listed_;  // what the table lists: the whole mission at first
  QTimer tableDelay_;  // the charts rest a moment before the table lists their range
  QAction* exportSelection_ = nullptr;
};

}  // namespace kvt::ui
