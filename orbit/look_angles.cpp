/*
 * Rotates SGP4's TEME positions about the polar axis by Greenwich mean sidereal time into the
 * earth-fixed frame and places a station on the WGS-84 ellipsoid. An Observer holds that position
 * with unit east, north and up vectors, so a satellite's look angles come from projecting the line
 * of sight onto them.
 */
#include "orbit/look_angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbit/angles.h"

namespace kvt::orbit {
namespace {

// WGS-84.
constexpr double kEquatorialRadiusKm = 6378.137;
constexpr double kFlattening = 1 / 298.257223563;

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

double GreenwichSiderealAngle(UnixTime t) {
  const double centuries = (JulianDate(t) - 2451545.0) / 36525.0;
  // Seconds of sidereal time.
  double seconds = -6.2e-6 * centuries * centuries * centuries + 0.093104 * centuries * centuries +
                   (876600.0 * 3600.0 + 8640184.812866) * centuries + 67310.54841;
  // One degree of rotation takes 240 sidereal seconds (86400 / 360), so seconds × kDegree / 240 is
  // the angle in radians.
  double angle = std::fmod(seconds * kDegree / 240.0, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  return angle;
}

Vector3 TemeToEarthFixed(const Vector3& teme, UnixTime t) {
  const double theta = GreenwichSiderealAngle(t);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return {c * teme.x + s * teme.y, -s * teme.x + c * teme.y, teme.z};
}

Vector3 EarthFixedOfPlace(const Place& place) {
  const double lat = place.latitudeDeg * kDegree;
  const double lon = place.longitudeDeg * kDegree;
  // e2 is the ellipsoid's squared eccentricity, f(2 − f); n below is the radius of curvature in
  // the prime vertical at the latitude.
  const double e2 = kFlattening * (2 - kFlattening);
  const double sinLat = std::sin(lat);
  const double n = kEquatorialRadiusKm / std::sqrt(1 - e2 * sinLat * sinLat);
  const double h = place.altitudeM / 1000.0;
  return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
          (n * (1 - e2) + h) * sinLat};
}

Observer::Observer(const Place& place) : position_(EarthFixedOfPlace(place)) {
  const double lat = place.latitudeDeg * kDegree;
  const double lon = place.longitudeDeg * kDegree;
  east_ = {-std::sin(lon), std::cos(lon), 0};
  north_ = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  up_ = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double Observer::ElevationDeg(const Vector3& sat) const {
  const Vector3 d{sat.x - position_.x, sat.y - position_.y, sat.z - position_.z};
  // The clamp keeps asin defined when rounding pushes the ratio just past ±1.
  return std::asin(std::clamp(Dot(d, up_) / std::sqrt(Dot(d, d)), -1.0, 1.0)) / kDegree;
}

LookAngles Observer::Look(const Vector3& sat) const {
  const Vector3 d{sat.x - position_.x, sat.y - position_.y, sat.z - position_.z};
  const double range = std::sqrt(Dot(d, d));
  LookAngles look;
  look.rangeKm = range;
  look.elevationDeg = std::asin(std::clamp(Dot(d, up_) / range, -1.0, 1.0)) / kDegree;
  // atan2 of the east and north parts measures from north toward east; due west gives −90, which
  // is shifted to 270.
  double azimuth = std::atan2(Dot(d, east_), Dot(d, north_)) / kDegree;
  if (azimuth < 0) azimuth += 360.0;
  look.azimuthDeg = azimuth;
  return look;
}

}  // namespace kvt::orbit
