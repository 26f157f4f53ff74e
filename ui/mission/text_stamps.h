#pragma once
// The charts' texts laid out once and drawn again and again: a zoom or pan
// step draws some twenty labels, mostly the ones it drew before, and laying
// a text out (shaping it) costs more than drawing it.

#include <QHash>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QString>

namespace kvt::ui {

class TextStamps {
 public:
  // Draws `text` in the painter's font and pen, each line (split at '\\n')
  // under the one before from `place`'s top, left, right or centred across it
  // as `alignment` says.
  void Draw(QPainter& painter, const QRect& place, Qt::Alignment alignment, const QString& text);

 private:
  // Texts by font and line; dropped all at once when many, so that a long look around keeps no more.
  QHash<QString, QStaticText> stamps_;
};

}  // namespace kvt::ui
