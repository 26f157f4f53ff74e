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

inline QRect TwipsRect(int x, int y, int width, int height, double dpi = LogicalDpi()) {
  return {QPoint(TwipsToPixels(x, dpi), TwipsToPixels(y, dpi)), TwipsSize(width, height, dpi)};
}

}  // namespace kvt::ui
