/*
 * Implements QCustomPlot's paint buffer as a single RGB32 image that is filled with the background
 * colour whatever colour a clear asks for. reallocateBuffer sizes the image to the logical size
 * times the device pixel ratio, and draw copies it at the origin onto an active painter.
 */
#include "ui/mission/opaque_paint_buffer.h"

#include <cmath>

namespace kvt::ui {

OpaquePaintBuffer::OpaquePaintBuffer(const QSize& size, double devicePixelRatio, QColor background)
    : QCPAbstractPaintBuffer(size, devicePixelRatio), background_(background.rgb()) {
  OpaquePaintBuffer::reallocateBuffer();
}

QCPPainter* OpaquePaintBuffer::startPainting() {
  return new QCPPainter(&image_);
}

void OpaquePaintBuffer::draw(QCPPainter* painter) const {
  if (painter && painter->isActive()) painter->drawImage(0, 0, image_);
}

void OpaquePaintBuffer::clear(const QColor&) { image_.fill(background_); }

void OpaquePaintBuffer::reallocateBuffer() {
  setInvalidated();
  // Rounded to whole pixels: a width of 101 at a ratio of 1.5 makes 152 pixels.
  const QSize pixels(static_cast<int>(std::lround(mSize.width() * mDevicePixelRatio)),
                     static_cast<int>(std::lround(mSize.height() * mDevicePixelRatio)));
  image_ = QImage(pixels, QImage::Format_RGB32);
  image_.setDevicePixelRatio(mDevicePixelRatio);
  image_.fill(background_);
}

}  // namespace kvt::ui
