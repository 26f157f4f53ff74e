#include "orbit/pass_finder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbit/angles.h"

namespace kvt::orbit {
namespace {

constexpr double kEarthRotation = 7.292115e-5;  // rad/s
constexpr double kSampleStep = 60.0;             // s, near the station
constexpr double kTimeTolerance = 0.01;          // s, of rise and set
constexpr double kPeakTolerance = 0.2;           // s, of culmination

double Norm(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

PassFinder::PassFinder(const ElementHistory& history, const Place& place) : history_(history), observer_(place) {
  double highestKm = 0;
  double fastest = 0;
  for (const Sgp4& model : history.Models()) {
    highestKm = std::max(highestKm, model.ApogeeKm());
    const double n = 2 * std::numbers::pi / (model.PeriodMinutes() * 60.0);
    const double e = std::clamp(1 - model.PerigeeKm() / (0.5 * (model.PerigeeKm() + model.ApogeeKm())), 0.0, 0.99);
    // Kepler's angular rate at perigee.
    fastest = std::max(fastest, n * (1 + e) * (1 + e) / std::pow(1 - e * e, 1.5));
  }
  // Margins for the short-period swings of the radius (tens of km), the
  // ellipsoid's normal against the radius (0.2°), and drag speeding the
  // satellite up over the sets' lifetime.
  stationRadiusKm_ = Norm(observer_.EarthFixed());
  horizonAngle_ = std::acos(std::min(1.0, stationRadiusKm_ / (highestKm + 100.0))) + 1.0 * kDegree;
  fastestAngularRate_ = 1.1 * (fastest + kEarthRotation);
}

std::optional<PassFinder::Sample> PassFinder::SampleAt(UnixTime t) const {
  const Sgp4Result state = history_.ModelAt(t).AtTime(t);
  if (state.error != Sgp4Error::None) return std::nullopt;
  const Vector3 fixed = TemeToEarthFixed(state.state.positionKm, t);
  const Vector3& station = observer_.EarthFixed();
  const double cosine =
      (fixed.x * station.x + fixed.y * station.y + fixed.z * station.z) / (Norm(fixed) * stationRadiusKm_);
  return Sample{t, observer_.ElevationDeg(fixed), std::acos(std::clamp(cosine, -1.0, 1.0))};
}

double PassFinder::Elevation(UnixTime t) const {
  const auto sample = SampleAt(t);
  return sample ? sample->elevationDeg : -90.0;
}

std::optional<LookAngles> PassFinder::LookAt(UnixTime t) const {
  if (history_.Empty()) return std::nullopt;
  const Sgp4Result state = history_.ModelAt(t).AtTime(t);
  if (state.error != Sgp4Error::None) return std::nullopt;
  return observer_.LookAt(state.state.positionKm, t);
}

// The time between `below` (under the horizon) and `above` (over it) where
// the elevation is 0, by false position with the Illinois step.
UnixTime PassFinder::Crossing(UnixTime below, UnixTime above) const {
  double a = below, b = above;
  double fa = Elevation(a), fb = Elevation(b);
  int side = 0;
  for (int i = 0; i < 100 && std::fabs(b - a) > kTimeTolerance; ++i) {
    const double c = (a * fb - b * fa) / (fb - fa);
    const double fc = Elevation(c);
    if ((fc < 0) == (fa < 0)) {
      a = c;
      fa = fc;
      if (side == -1) fb /= 2;
      side = -1;
    } else {
      b = c;
      fb = fc;
      if (side == 1) fa /= 2;
      side = 1;
    }
    if (fc == 0) return c;
  }
  return std::fabs(fa) < std::fabs(fb) ? a : b;
}

std::optional<Pass> PassFinder::Next(UnixTime after, UnixTime limit, double minElevationDeg) const {
  if (history_.Empty()) return std::nullopt;
  // A pass in progress at `after`: go back to below the horizon first.
  UnixTime t = after;
  for (int i = 0; i < 60; ++i) {
    const auto sample = SampleAt(t);
    if (!sample || sample->elevationDeg < 0) break;
    t -= kSampleStep;
  }
  UnixTime lastBelow = t;  // a time known to be under the horizon
  while (t < limit) {
    auto sample = SampleAt(t);
    if (!sample) return std::nullopt;
    const double skip = (sample->zenithAngle - horizonAngle_) / fastestAngularRate_;
    if (skip > kSampleStep) {
      lastBelow = t;
      t += skip;
      continue;
    }
    // Near the station: sample until the satellite is beyond the horizon's
    // angle again, keeping the samples.
    std::vector<Sample> window{*sample};
    // A window never outlasts two periods: the satellite goes round the earth faster than the station does.
    const double longest = 2 * 60.0 * history_.ModelAt(t).PeriodMinutes();
    while (((window.back().zenithAngle - horizonAngle_) / fastestAngularRate_ <= kSampleStep ||
            window.back().elevationDeg >= 0) &&
           window.back().t - sample->t < longest) {
      auto next = SampleAt(window.back().t + kSampleStep);
      if (!next) return std::nullopt;
      window.push_back(*next);
    }
    const UnixTime windowEnd = window.back().t;
    const auto best = std::ranges::max_element(window, {}, &Sample::elevationDeg);
    // Between samples a minute apart the curve cannot rise 3° above the
    // highest of them at its top: a window that low holds no pass worth the search.
    if (best->elevationDeg < std::min(0.0, minElevationDeg) - 3.0) {
      lastBelow = windowEnd;
      t = windowEnd;
      continue;
    }
    // The culmination lies within a step of the highest sample.
    double lo = std::max(lastBelow, best->t - kSampleStep);
    double hi = std::min(windowEnd, best->t + kSampleStep);
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
    double f1 = Elevation(x1), f2 = Elevation(x2);
    while (hi - lo > kPeakTolerance) {
      if (f1 < f2) {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + ratio * (hi - lo);
        f2 = Elevation(x2);
      } else {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - ratio * (hi - lo);
        f1 = Elevation(x1);
      }
    }
    const UnixTime tca = (lo + hi) / 2;
    const double peak = Elevation(tca);
    if (peak >= 0 && peak >= minElevationDeg) {
      // The horizon crossings, bracketed by the nearest samples below it.
      UnixTime riseBelow = lastBelow;
      UnixTime setBelow = windowEnd;
      for (const Sample& s : window) {
        if (s.elevationDeg < 0 && s.t < tca) riseBelow = std::max(riseBelow, s.t);
        if (s.elevationDeg < 0 && s.t > tca) setBelow = std::min(setBelow, s.t);
      }
      Pass pass;
      pass.tca = tca;
      pass.maxElevationDeg = peak;
      pass.aos = Crossing(riseBelow, tca);
      pass.los = Crossing(setBelow, tca);
      if (pass.los > after && pass.aos < limit) {
        pass.aosAzimuthDeg = LookAt(pass.aos).value_or(LookAngles{}).azimuthDeg;
        pass.tcaAzimuthDeg = LookAt(pass.tca).value_or(LookAngles{}).azimuthDeg;
        pass.losAzimuthDeg = LookAt(pass.los).value_or(LookAngles{}).azimuthDeg;
        pass.elementSet = history_.IndexAt(pass.tca);
        return pass;
      }
    }
    lastBelow = windowEnd;
    t = windowEnd;
  }
  return std::nullopt;
}

std::vector<Pass> PassFinder::Between(UnixTime from, UnixTime to, double minElevationDeg) const {
  std::vector<Pass> passes;
  UnixTime after = from;
  while (auto pass = Next(after, to, minElevationDeg)) {
    passes.push_back(*pass);
    after = pass->los + 1.0;
  }
  return passes;
}

}  // namespace kvt::orbit
