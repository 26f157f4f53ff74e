/*
 * A paint buffer that keeps nothing: painters draw into a single pixel, draw does nothing, and
 * clear calls drawingStarts.
 */
#include "ui/mission/paint_event_buffer.h"

#include <utility>

namespace kvt::ui {

PaintEventBuffer::PaintEventBuffer(std::function<void()> drawingStarts)
    : QCPAbstractPaintBuffer(QSize(1, 1), 1.0), drawingStarts_(std::move(drawingStarts)), pixel_(1, 1, QImage::Format_RGB32) {}

QCPPainter* PaintEventBuffer::startPainting() { return new QCPPainter(&pixel_); }

}  // namespace kvt::ui
