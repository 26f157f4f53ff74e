#pragma once
// The main window's top bar: the two rules (at the top edge and under the
// bar), the record's timestamp, route and hex dump, the scroll bar through
// the records (slot 1 to the last) and the record counter.
//
// The bar is a frame without a face of its own at the client area's top
// left corner, so that its controls sit exactly where the layout puts them
// in the client area.

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

#include "decoder/telemetry_record.h"
#include "ui/window/layout_placements.h"

class QFrame;
class QScrollBar;

namespace kvt::ui {

class CounterBox;
class TextBox;
class ThumbStyle;

class RecordBar : public QWidget {
  Q_OBJECT

 public:
  explicit RecordBar(QWidget* client);
  ~RecordBar() override;

  // The record's timestamp and hex dump (the route has a box of its own: it
  // changes once a load at most).
  void ShowRecord(const kvt::TelemetryRecord& record);
  void ShowRoute(const QString& route);
  // As before the first load: no record, no counter, the scroll bar off.
  void Clear();

  // The scroll bar: off until the first load has ended.
  void EnableScrolling();
  bool ScrollingEnabled() const;
  // The record the scroll bar is at, and the last one it reaches.
  int Current() const;
  int Last() const;
  // Moves the scroll bar (Scrolled follows when it moved).
  void ScrollTo(int record);
  // The scroll bar reaches slot `recordCount` (slot 1 while there is none).
  void SetRecordCount(int recordCount);
  // Whether `record` is a slot the scroll bar reaches.
  bool Reaches(int record) const;
  // Steps through the records for a key of the keyboard; false for any other key.
  bool Step(int key);

  // "#current / recordCount".
  void ShowCounter(int recordCount);
  void SetCounterTip(const QString& tip);

  // Draws the bar at `scale` (1: the layout's full size).
  void ApplyLayoutScale(double scale);

 signals:
  // The scroll bar moved to `record` (by the user or by ScrollTo).
  void Scrolled(int record);
  // The counter was clicked.
  void CounterClicked();

 private:
  LayoutPlacements placements_;
  std::array<QFrame*, 2> rules_{};
  TextBox* timestampBox_ = nullptr;
  TextBox* routeBox_ = nullptr;
  TextBox* hexDumpBox_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  std::unique_ptr<ThumbStyle> thumbStyle_;
  CounterBox* counterBox_ = nullptr;
};

}  // namespace kvt::ui
