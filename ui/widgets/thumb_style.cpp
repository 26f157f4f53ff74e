/*
 * Changes only the minimum length of the scroll bar thumb; every other metric comes from a new
 * instance of the application's current style.
 */
#include "ui/widgets/thumb_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace kvt::ui {

ThumbStyle::ThumbStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int ThumbStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_ScrollBarSliderMin) return shortestThumb_;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace kvt::ui
