#pragma once
// A pass drawn on the station's sky seen from below: the horizon as the
// outer circle, the zenith in the middle, 30° and 60° of elevation as rings,
// north up and east to the right as a map has them, the satellite's track
// from its rise (marked) to its set.

#include <QWidget>

#include <vector>

#include "orbit/look_angles.h"

namespace kvt::ui {

class SkyTrackView : public QWidget {
  Q_OBJECT

 public:
  explicit SkyTrackView(QWidget* parent = nullptr);

  // From rise to set, in time order; empty: the rings alone.
  void SetTrack(std::vector<orbit::LookAngles> track);
  const std::vector<orbit::LookAngles>& Track() const { return track_; }

  // Where a direction of the sky lies in the picture, the widget's pixels.
  QPointF PointOf(double azimuthDeg, double elevationDeg) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double Radius() const;

  std::vector<orbit::LookAngles> track_;
};

}  // namespace kvt::ui
