#pragma once
// The main window's bottom bar: the comment box (the station's call sign,
// kept in the settings file) and the path box (the log shown, or the
// reception's status).
//
// Its two controls sit in the client area itself, where the layout puts
// them: a frame of their own below the chart would round their edges
// differently at a scale other than 1.

#include <QString>

#include "ui/window/layout_placements.h"

class QWidget;

namespace kvt::ui {

class TextBox;

class BottomBar {
 public:
  explicit BottomBar(QWidget* client);

  TextBox* CommentBox() const { return commentBox_; }
  TextBox* PathBox() const { return pathBox_; }
  // What the window shows: `text` in the path box and as its tool tip.
  void ShowPath(const QString& text) const;
  // Draws the bar at `scale` (1: the layout's full size).
  void ApplyLayoutScale(double scale) const { placements_.Apply(scale); }

 private:
  LayoutPlacements placements_;
  TextBox* commentBox_ = nullptr;
  TextBox* pathBox_ = nullptr;
};

}  // namespace kvt::ui
