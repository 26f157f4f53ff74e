#pragma once
// The text boxes and labels of the window's layout, as the layout draws them.

#include <QString>
#include <QWidget>

class QLabel;

namespace kvt::ui {

class TextBox;

// How a text box looks; combined with |.
enum BoxStyle : unsigned {
  kEditable = 0,
  kReadOnly = 1u << 0,  // selectable and copyable, not editable
  kNoBorder = 1u << 1,
  kFaceBackground = 1u << 2,  // the colour of button faces
  kBlueText = 1u << 3,
  kWindowText = 1u << 4,
};

TextBox* NewTextBox(QWidget* parent, unsigned style);
// A label whose text starts at its top left corner.
QLabel* NewLabel(QWidget* parent, const QString& text);

}  // namespace kvt::ui
