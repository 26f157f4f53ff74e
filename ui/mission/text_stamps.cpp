/*
 * Keeps one laid-out QStaticText per font and line and draws from it, so lines drawn before skip
 * layout again; Draw splits the text at newlines and stacks the lines one font line height apart,
 * starting at the top of place.
 */
#include "ui/mission/text_stamps.h"

#include <QFontMetrics>
#include <QStringList>

namespace kvt::ui {
namespace {

constexpr qsizetype kKept = 2048;

}  // namespace

void TextStamps::Draw(QPainter& painter, const QRect& place, Qt::Alignment alignment, const QString& text) {
  // The 0x1F separator keeps a font key and a line from running into another pair's key.
  const QString font = painter.font().key() + QChar(0x1F);
  const int lineHeight = QFontMetrics(painter.font(), painter.device()).height();
  int top = place.top();
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString key = font + line;
    auto stamp = stamps_.find(key);
    if (stamp == stamps_.end()) {
      // Past 2048 entries the whole cache is dropped before the new one is added.
      if (stamps_.size() > kKept) stamps_.clear();
      QStaticText laidOut(line);
      laidOut.setTextFormat(Qt::PlainText);
      laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
      stamp = stamps_.insert(key, laidOut);
    }
    const double width = stamp->size().width();
    const double left = alignment & Qt::AlignRight     ? place.left() + place.width() - width
                        : alignment & Qt::AlignHCenter ? place.left() + (place.width() - width) / 2
                                                       : place.left();
    painter.drawStaticText(QPointF(left, top), *stamp);
    top += lineHeight;
  }
}

}  // namespace kvt::ui
