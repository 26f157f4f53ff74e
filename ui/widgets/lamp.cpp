/*
 * Paints the lamp as a one-pixel black outline around its fill colour; SetFillColor repaints only
 * when the colour actually changes.
 */
#include "ui/widgets/lamp.h"

#include <QPainter>

namespace kvt::ui {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::SetFillColor(const QColor& colour) {
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}

}  // namespace kvt::ui
