/*
 * Builds a status frame from its StatusPanelLayout: the frame, then for each of the eight rows a
 * Lamp and a label with the bit's name, all placed in twips through placements_ so
 * ApplyLayoutScale can redraw them at any scale. ShowBits colours the lamps from one status byte,
 * ShowNoBits puts them all back to unlit.
 */
#include "ui/window/status_panel.h"

#include <QColor>
#include <QLabel>

#include "decoder/channels.h"
#include "ui/control_names.h"
#include "ui/widgets/lamp.h"
#include "ui/widgets/layout_controls.h"

namespace kvt::ui {
namespace {

const QColor kBitSet(0, 255, 0);
const QColor kBitClear(255, 0, 0);

}  // namespace

// Built once on the first call and returned by reference; the two layouts differ in the frame's
// position, the lamp and label columns and the table of bit names.
const StatusPanelLayout& Status1Layout() {
  static const StatusPanelLayout layout{"Status 1",         names::kStatus1Frame, names::kStatus1Lamp,
                                        names::kStatus1Label, {4320, 600, 3375, 2535}, 120, 960, 1935,
                                        StatusLowBitNames};
  return layout;
}

const StatusPanelLayout& Status2Layout() {
  static const StatusPanelLayout layout{"Status 2",         names::kStatus2Frame, names::kStatus2Lamp,
                                        names::kStatus2Label, {7920, 600, 3375, 2535}, 240, 1080, 1815,
                                        StatusHighBitNames};
  return layout;
}

StatusPanel::StatusPanel(const StatusPanelLayout& layout, QWidget* parent)
    : QGroupBox(QString::fromLatin1(layout.title), parent) {
  placements_.Place(this, QString::fromLatin1(layout.frameName), layout.frame, kLayoutFontPoints, true);
  for (int k = 0; k < kStatusBits; ++k) {
    lamps_[k] = placements_.Place(new Lamp(this), names::Indexed(layout.lampName, k), {layout.lampX, FrameRowY(k), 375, 135});
    placements_.Place(NewLabel(this, Utf8(layout.bitNames[k])), names::Indexed(layout.labelName, k),
                      {layout.labelX, FrameRowY(k), layout.labelWidth, 255});
  }
}

void StatusPanel::ShowBits(std::uint8_t bits) {
  for (int k = 0; k < kStatusBits; ++k) {
    // Most significant bit first: k = 0 tests 0x80, k = 7 tests 0x01, so a byte of 0x81 lights
    // lamps 0 and 7 green and the rest red.
    const int mask = 0x80 >> k;
    lamps_[k]->SetFillColor((bits & mask) != 0 ? kBitSet : kBitClear);
  }
}

void StatusPanel::ShowNoBits() {
  for (Lamp* lamp : lamps_) lamp->SetFillColor(kUnlitLamp);
}

}  // namespace kvt::ui
