#include "ui/widgets/text_box.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include "ui/widgets/fitted_font.h"

namespace kvt::ui {
namespace {

// What a line edit keeps free on each side of its text, and the cursor's
// column after it (QLineEdit draws them so).
constexpr int kInnerMargin = 2;
constexpr int kCursorColumn = 1;

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TextBox::Fit);
}

void TextBox::SetLayoutFont(const QFont& font) {
  layoutFont_ = font;
  Fit();
}

void TextBox::Show(const QString& text) {
  setText(text);
  setCursorPosition(0);
}

void TextBox::ShowFirstFitting(const QStringList& texts, double smallest) {
  if (texts.isEmpty()) return;
  QFont font = layoutFont_;
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * smallest);
  for (const QString& text : texts) {
    if (&text == &texts.last() || TextWidth(font, text) <= TextRoom() - 1) {
      if (text != this->text()) Show(text);
      return;
    }
  }
}

int TextBox::TextRoom() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents =
      style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
  return contents.width() - 2 * kInnerMargin - kCursorColumn;
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  Fit();
}

void TextBox::Fit() {
  if (layoutFont_.pointSizeF() <= 0) return;  // not laid out yet
  // One pixel to spare: the box lays its text out a hair wider than the font measures it.
  const QFont fitted = FittedFont(layoutFont_, text(), TextRoom() - 1);
  if (fitted != font()) setFont(fitted);
}

}  // namespace kvt::ui
