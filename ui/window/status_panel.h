#pragma once
// A status frame of the main window (Status 1, Status 2): a lamp and a label
// for each of the eight bits of one status byte, lamp k showing bit 7 - k.

#include <QGroupBox>
#include <QRect>

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/window/layout_placements.h"

class QLabel;

namespace kvt::ui {

class Lamp;

inline constexpr int kStatusBits = 8;

// Where a status frame sits and what it names its controls.
struct StatusPanelLayout {
  const char* title;
  const char* frameName;
  const char* lampName;   // indexed by row
  const char* labelName;  // indexed by row
  QRect frame;            // twips, in the client area
  int lampX;              // twips, in the frame
  int labelX;
  int labelWidth;
  std::array<std::string_view, kStatusBits> bitNames;
};

// The layouts of the two status frames.
const StatusPanelLayout& Status1Layout();
const StatusPanelLayout& Status2Layout();

class StatusPanel : public QGroupBox {
  Q_OBJECT

 public:
  StatusPanel(const StatusPanelLayout& layout, QWidget* parent);

  // Lights each lamp green for a set bit and red for a clear one.
  void ShowBits(std::uint8_t bits);
  // Every lamp unlit: no record is shown.
  void ShowNoBits();
  // Draws the frame and its controls at `scale` (1: the layout's full size).
  void ApplyLayoutScale(double scale) const { placements_.Apply(scale); }

 private:
  LayoutPlacements placements_;
  std::array<Lamp*, kStatusBits> lamps_{};
};

}  // namespace kvt::ui
