#pragma once
// The record scroll bar's look: the style of the desktop, with a thumb
// small enough to leave the short track room to move. (Many styles keep a
// thumb of at least 26 pixels, most of the layout's 39-pixel track.)

#include <QProxyStyle>

namespace kvt::ui {

class ThumbStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // Over a fresh copy of the application's style.
  ThumbStyle();

  // The thumb's least length, in pixels.
  void SetShortestThumb(int pixels) { shortestThumb_ = pixels; }

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

 private:
  int shortestThumb_ = 8;
};

}  // namespace kvt::ui
