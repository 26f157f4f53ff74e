#pragma once
// The SGP4 orbit model for near-earth satellites (orbital period below 225
// minutes), from Hoots & Roehrich, Spacetrack Report No. 3 (1980), as revised
// by Vallado, Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3"
// (AIAA 2006-6753), with the WGS-72 constants the element sets are fitted
// with. Positions and velocities are in the TEME frame (true equator, mean
// equinox of date).

#include <optional>
#include <string>

#include "orbit/element_set.h"

namespace kvt::orbit {

struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct StateVector {
  Vector3 positionKm;
  Vector3 velocityKmPerS;
};

// What the model says when it cannot go on at some time (the report's error numbers).
enum class Sgp4Error {
  None = 0,
  Eccentricity = 1,         // the mean eccentricity left [0, 1)
  MeanMotion = 2,           // the mean motion fell to zero or below
  PerturbedEccentricity = 3,
  SemiLatusRectum = 4,      // below zero
  Decayed = 6,              // the satellite is below the earth's surface
};

const char* Sgp4ErrorText(Sgp4Error error);

struct Sgp4Result {
  StateVector state;  // also filled for Decayed, as the report does
  Sgp4Error error = Sgp4Error::None;
};

class Sgp4 {
 public:
  // The model of an element set, or nothing with `refusal` saying why: a
  // deep-space orbit (period of 225 minutes or more), or elements the model
  // cannot start from.
  static std::optional<Sgp4> Start(const ElementSet& set, std::string& refusal);

  // The state `minutesSinceEpoch` after (or before) the set's epoch.
  Sgp4Result At(double minutesSinceEpoch) const;
  Sgp4Result AtTime(UnixTime t) const { return At((t - epoch_) / 60.0); }

  UnixTime Epoch() const { return epoch_; }
  // The period of the orbit in minutes, from the model's mean motion.
  double PeriodMinutes() const;
  // Perigee and apogee radii from the mean elements, km.
  double PerigeeKm() const;
  double ApogeeKm() const;

 private:
  Sgp4() = default;

  UnixTime epoch_ = 0;
  // Mean elements at epoch (radians, radians per minute).
  double bstar_ = 0, inclination_ = 0, raan_ = 0, eccentricity_ = 0, argPerigee_ = 0, meanAnomaly_ = 0;
  double meanMotion_ = 0;  // the un-Kozai'd ("Brouwer") mean motion
  double semiMajorAxis_ = 0;  // earth radii
  // Terms fixed at the start.
  bool simpleDrag_ = false;  // perigee below 220 km: the drag terms of higher order left out
  double cosInclination_ = 0, sinInclination_ = 0, con41_ = 0, x1mth2_ = 0, x7thm1_ = 0;
  double eta_ = 0, cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0, delmo_ = 0, sinmao_ = 0;
  double mdot_ = 0, argpdot_ = 0, nodedot_ = 0, nodecf_ = 0, omgcof_ = 0, xmcof_ = 0;
  double t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0, xlcof_ = 0, aycof_ = 0;
};

}  // namespace kvt::orbit
