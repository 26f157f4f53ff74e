/*
 * Places the comment box and the read-only path box in the client area through LayoutPlacements,
 * which rescales both when a scale is applied.
 */
#include "ui/window/bottom_bar.h"

#include "ui/control_names.h"
#include "ui/widgets/layout_controls.h"
#include "ui/widgets/text_box.h"

namespace kvt::ui {

BottomBar::BottomBar(QWidget* client) {
  commentBox_ = placements_.Place(NewTextBox(client, kEditable | kFaceBackground), names::kCommentBox,
                                  {120, 7320, 2055, 285}, kLayoutFontPoints, true);
  commentBox_->setToolTip(QStringLiteral("comments e.g. callsign"));
  commentBox_->setPlaceholderText(QStringLiteral("call sign"));  // grey while the box is empty
  pathBox_ = placements_.Place(NewTextBox(client, kReadOnly | kNoBorder | kFaceBackground), names::kPathBox,
                               {2280, 7320, 9015, 285});
}

void BottomBar::ShowPath(const QString& text) const {
  // Show puts the cursor at the start, so a long path shows its beginning, while the tool tip
  // holds all of it.
  pathBox_->Show(text);
  pathBox_->setToolTip(text);
}

}  // namespace kvt::ui
