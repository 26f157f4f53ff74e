/*
 * Builds the layout's text boxes from a BoxStyle bit mask, and labels aligned top left; colours
 * are set on a copy of the palette and applied in one step.
 */
#include "ui/widgets/layout_controls.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

#include "ui/widgets/text_box.h"

namespace kvt::ui {
namespace {

const QColor kBoxBlueText(0, 0, 192);

}  // namespace

TextBox* NewTextBox(QWidget* parent, unsigned style) {
  auto* box = new TextBox(parent);
  box->setReadOnly(style & kReadOnly);
  box->setFrame(!(style & kNoBorder));
  QPalette palette = box->palette();
  if (style & kFaceBackground) palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  if (style & kBlueText) palette.setColor(QPalette::Text, kBoxBlueText);
  // Checked after kBlueText, so with both bits set the window-text colour wins.
  if (style & kWindowText) palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
  box->setPalette(palette);
  return box;
}

QLabel* NewLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace kvt::ui
