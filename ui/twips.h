#pragma once
// Places and sizes of the window layout are kept in twips (1/1440 inch), as
// the layout was drawn. They become pixels at the screen's logical DPI:
// 15 twips are one pixel at 96 DPI.

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cmath>

namespace kvt::ui {

inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kDefaultDpi = 96.0;

inline double LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : kDefaultDpi;
}

inline int TwipsToPixels(int twips, double dpi = LogicalDpi()) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

inline QSize TwipsSize(int width, int height, double dpi = LogicalDpi()) {
  return {TwipsToPixels(width, dpi), TwipsToPixels(height, dpi)};
}

// Edges are rounded, not sizes: controls that meet in twips meet in pixels,
// and none reaches past the edge of what holds it.
inline QRect TwipsRect(int x, int y, int width, int height, double dpi = LogicalDpi()) {
  const QPoint topLeft(TwipsToPixels(x, dpi), TwipsToPixels(y, dpi));
  const QPoint end(TwipsToPixels(x + width, dpi), TwipsToPixels(y + height, dpi));
  return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

}  // namespace kvt::ui
