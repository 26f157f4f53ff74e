/*
 * Paints a pass as a polar sky plot in which PointOf maps azimuth and elevation to widget pixels.
 * The distance from the centre grows linearly as elevation falls, from 0 at the zenith to Radius()
 * at the horizon. The track is drawn as a path through every look angle, with a filled dot at its
 * first point and a hollow one at its last.
 */
#include "ui/mission/sky_track_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kvt::ui {

SkyTrackView::SkyTrackView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("skyTrack"));
  setMinimumSize(110, 110);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Height-for-width, together with heightForWidth returning the width, keeps the widget square.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void SkyTrackView::SetTrack(std::vector<orbit::LookAngles> track) {
  track_ = std::move(track);
  update();
}

QSize SkyTrackView::sizeHint() const {
  const int side = fontMetrics().height() * 11;
  return {side, side};
}

double SkyTrackView::Radius() const {
  // Room outside the horizon for the compass letters.
  const double letters = fontMetrics().height() * 1.2;
  // At least 10 px, so a tiny widget still draws. For a 200×150 widget and a 15 px font, the
  // radius is 75 − 18 = 57.
  return std::max(10.0, std::min(width(), height()) / 2.0 - letters);
}

QPointF SkyTrackView::PointOf(double azimuthDeg, double elevationDeg) const {
  // Elevation is clamped to 0–90: 0° lands on the horizon, 90° at the centre, and 30° at two
  // thirds of the radius, e.g. 40 px of 60.
  const double r = Radius() * (90.0 - std::clamp(elevationDeg, 0.0, 90.0)) / 90.0;
  const double azimuth = azimuthDeg * std::numbers::pi / 180.0;
  // x uses sin and y uses minus cos because widget y grows downward: azimuth 0 points up, 90 to
  // the right.
  return {width() / 2.0 + r * std::sin(azimuth), height() / 2.0 - r * std::cos(azimuth)};
}

void SkyTrackView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double radius = Radius();
  const QColor line = palette().color(QPalette::WindowText);

  painter.setPen(QPen(line, 1));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(centre, radius, radius);
  QColor faint = line;
  faint.setAlpha(90);
  painter.setPen(QPen(faint, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  for (const double elevation : {30.0, 60.0}) {
    const double r = radius * (90.0 - elevation) / 90.0;
    painter.drawEllipse(centre, r, r);
  }
  painter.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));
  painter.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));

  // The compass letters just outside the horizon.
  painter.setPen(line);
  const double outside = radius + fontMetrics().height() * 0.6;
  const struct {
    double azimuth;
    const char* letter;
  } compass[] = {{0, "N"}, {90, "E"}, {180, "S"}, {270, "W"}};
  for (const auto& point : compass) {
    const double azimuth = point.azimuth * std::numbers::pi / 180.0;
    const QPointF at(centre.x() + outside * std::sin(azimuth), centre.y() - outside * std::cos(azimuth));
    // A 40 px box centred on the point, so the letter is centred on it.
    const QRectF box(at.x() - 20, at.y() - 20, 40, 40);
    painter.drawText(box, Qt::AlignCenter, QString::fromLatin1(point.letter));
  }

  if (track_.empty()) return;
  QPainterPath path(PointOf(track_.front().azimuthDeg, track_.front().elevationDeg));
  for (const orbit::LookAngles& look : track_) path.lineTo(PointOf(look.azimuthDeg, look.elevationDeg));
  const QColor trackColour(20, 110, 200);
  painter.setPen(QPen(trackColour, 2));
  painter.drawPath(path);
  // The rise filled, the set hollow: which way the satellite goes.
  const double mark = std::max(3.0, radius / 22);
  painter.setBrush(trackColour);
  painter.drawEllipse(PointOf(track_.front().azimuthDeg, track_.front().elevationDeg), mark, mark);
  // Filling with the base colour over the track line makes the set mark read as hollow.
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(PointOf(track_.back().azimuthDeg, track_.back().elevationDeg), mark, mark);
}

}  // namespace kvt::ui
