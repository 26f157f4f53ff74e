#pragma once
// Where a satellite stands in a station's sky. The model's TEME positions
// are turned with the earth by Greenwich mean sidereal time (IAU 1982, with
// UTC for UT1: under a second apart, a few hundred metres at the
// satellite); polar motion is left out (centimetres).

#include "orbit/orbit_time.h"
#include "orbit/place.h"
#include "orbit/sgp4.h"

namespace kvt::orbit {

// Greenwich mean sidereal time in radians, [0, 2π).
double GreenwichSiderealAngle(UnixTime t);

// A TEME position in the earth-fixed frame at time t.
Vector3 TemeToEarthFixed(const Vector3& teme, UnixTime t);

// A place on the WGS-84 ellipsoid in the earth-fixed frame, km.
Vector3 EarthFixedOfPlace(const Place& place);

struct LookAngles {
  double elevationDeg = 0;  // above the horizon of the ellipsoid's normal
  double azimuthDeg = 0;    // from north through east, [0, 360)
  double rangeKm = 0;
};

// A station, with its place's frame worked out once.
class Observer {
 public:
  explicit Observer(const Place& place);
  LookAngles Look(const Vector3& earthFixedKm) const;
  // The elevation alone, for searches that need nothing else.
  double ElevationDeg(const Vector3& earthFixedKm) const;
  // The satellite's look angles at time t from the model's state then.
  LookAngles LookAt(const Vector3& temeKm, UnixTime t) const { return Look(TemeToEarthFixed(temeKm, t)); }
  const Vector3& EarthFixed() const { return position_; }

 private:
  Vector3 position_;
  Vector3 east_, north_, up_;
};

}  // namespace kvt::orbit
