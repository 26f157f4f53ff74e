#include "ui/widgets/counter_box.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include "base/number_format.h"
#include "ui/widgets/fitted_font.h"

namespace kvt::ui {
namespace {

// Pixels kept free left and right of the text, as a borderless text box keeps them.
constexpr int kSideMargin = 2;

QString Decimal(int number) { return QString::fromStdString(kvt::FormatWholeNumber(number)); }

}  // namespace

CounterBox::CounterBox(QWidget* parent) : QLabel(parent) {
  setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
  // Read-only, but the count can be selected and copied.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CounterBox::SetPlaces(const QRect& layoutPlace, const QRect& room, const QFont& layoutFont) {
  layoutPlace_ = layoutPlace;
  room_ = room.united(layoutPlace);
  layoutFont_ = layoutFont;
  Arrange();
}

void CounterBox::Show(int value, int count) {
  oneLine_ = QStringLiteral("#") + Decimal(value) + QStringLiteral(" / ") + Decimal(count);
  twoLines_ = QStringLiteral("#") + Decimal(value) + QStringLiteral("\n/ ") + Decimal(count);
  Arrange();
}

void CounterBox::Clear() {
  oneLine_.clear();
  twoLines_.clear();
  Arrange();
}

void CounterBox::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && !hasSelectedText()) emit Clicked();
}

void CounterBox::Arrange() {
  if (layoutPlace_.isEmpty()) return;  // not laid out yet
  const int room = layoutPlace_.width() - 2 * kSideMargin;
  if (oneLine_.isEmpty() || TextWidth(layoutFont_, oneLine_) <= room) {
    setGeometry(layoutPlace_);
    setFont(layoutFont_);
    setText(oneLine_);
    return;
  }
  QFont font = FittedFont(layoutFont_, twoLines_, room_.width() - 2 * kSideMargin);
  // Both lines must fit the room's height too.
  while (font.pointSizeF() > kSmallestPoints && 2 * QFontMetrics(font).lineSpacing() > room_.height()) {
    font.setPointSizeF(font.pointSizeF() - 0.25);
  }
  setGeometry(room_);
  setFont(font);
  setText(twoLines_);
}

}  // namespace kvt::ui
