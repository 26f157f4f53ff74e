/*
 * Starts and runs the near-earth SGP4 model for one element set. Start converts degrees and
 * revolutions per day to radians and radians per minute, turns Kozai's mean motion into Brouwer's
 * and refuses deep-space periods. It then fixes every coefficient At needs and tries At(0), so a
 * set that fails at its own epoch is refused at once. At applies secular gravity and drag, then
 * long-period terms, Kepler's equation and short-period terms, in earth radii and minutes, and
 * scales the result to km and km/s.
 */
#include "orbit/sgp4.h"

#include <cmath>
#include <numbers>

#include "orbit/angles.h"

namespace kvt::orbit {
namespace {

// WGS-72, as the element sets are made with.
constexpr double kMu = 398600.8;               // km³/s²
constexpr double kEarthRadiusKm = 6378.135;
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3OverJ2 = kJ3 / kJ2;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kMinutesPerDay = 1440.0;

// sqrt(mu) in earth radii^1.5 per minute.
const double kXke = 60.0 / std::sqrt(kEarthRadiusKm * kEarthRadiusKm * kEarthRadiusKm / kMu);

}  // namespace

const char* Sgp4ErrorText(Sgp4Error error) {
  switch (error) {
    case Sgp4Error::None: return "no error";
    case Sgp4Error::Eccentricity: return "the mean eccentricity left the range 0 to 1";
    case Sgp4Error::MeanMotion: return "the mean motion fell below zero";
    case Sgp4Error::PerturbedEccentricity: return "the perturbed eccentricity left the range 0 to 1";
    case Sgp4Error::SemiLatusRectum: return "the semi-latus rectum fell below zero";
    case Sgp4Error::Decayed: return "the satellite has decayed (below the earth's surface)";
  }
  return "unknown error";
}

std::optional<Sgp4> Sgp4::Start(const ElementSet& set, std::string& refusal) {
  Sgp4 m;
  m.epoch_ = set.epoch;
  m.bstar_ = set.bstar;
  m.inclination_ = set.inclinationDeg * kDegree;
  m.raan_ = set.raanDeg * kDegree;
  m.eccentricity_ = set.eccentricity;
  m.argPerigee_ = set.argumentOfPerigeeDeg * kDegree;
  m.meanAnomaly_ = set.meanAnomalyDeg * kDegree;
  // For example, 15.5 rev/day gives 15.5 × 2π / 1440 ≈ 0.0676 rad/min.
  const double kozaiMeanMotion = set.meanMotionRevPerDay * kTwoPi / kMinutesPerDay;  // rad/min
  // The conditions are written as negations so that a NaN mean motion or eccentricity also fails,
  // because every comparison with NaN is false.
  if (!(kozaiMeanMotion > 0) || !(m.eccentricity_ >= 0 && m.eccentricity_ < 1)) {
    refusal = "the elements give no orbit (mean motion " + std::to_string(set.meanMotionRevPerDay) +
              ", eccentricity " + std::to_string(set.eccentricity) + ")";
    return std::nullopt;
  }

  // The mean motion of the set is Kozai's; the model runs on Brouwer's.
  const double e0 = m.eccentricity_;
  const double eccsq = e0 * e0;
  const double omeosq = 1 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(m.inclination_);
  const double cosio2 = cosio * cosio;
  // ak is the semi-major axis in earth radii from Kozai's motion, (ke/n)^(2/3). del is refined
  // once through adel, and Brouwer's motion is n/(1+del). For 0.0676 rad/min, ak =
  // (0.0744/0.0676)^(2/3) ≈ 1.066, about 6800 km.
  const double ak = std::pow(kXke / kozaiMeanMotion, kTwoThirds);
  const double d1 = 0.75 * kJ2 * (3 * cosio2 - 1) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
  del = d1 / (adel * adel);
  m.meanMotion_ = kozaiMeanMotion / (1 + del);
  // The axis is recomputed from Brouwer's motion; PeriodMinutes, PerigeeKm and ApogeeKm use these
  // epoch values, not At's decayed ones.
  const double ao = std::pow(kXke / m.meanMotion_, kTwoThirds);
  m.semiMajorAxis_ = ao;
  const double sinio = std::sin(m.inclination_);
  const double po = ao * omeosq;
  const double con42 = 1 - 5 * cosio2;
  m.con41_ = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1 - e0);
  m.cosInclination_ = cosio;
  m.sinInclination_ = sinio;

  // The period 2π/n reaches 225 minutes at n ≈ 0.0279 rad/min, so an orbit of about 720 minutes is
  // refused here.
  if (kTwoPi / m.meanMotion_ >= 225.0) {
    refusal = "a deep-space orbit (period " + std::to_string(static_cast<int>(kTwoPi / m.meanMotion_ + 0.5)) +
              " min, 225 or more), which this program does not predict";
    return std::nullopt;
  }

  // rp counts from the earth's centre in earth radii, hence the + 1. When simpleDrag_ is set, d2_
  // to t5cof_ stay zero and At skips its second drag branch.
  m.simpleDrag_ = rp < 220.0 / kEarthRadiusKm + 1.0;
  // The atmosphere's density parameters, lowered for a perigee under 156 km.
  double sfour = 78.0 / kEarthRadiusKm + 1.0;
  double qzms24 = std::pow((120.0 - 78.0) / kEarthRadiusKm, 4);
  const double perigeeKm = (rp - 1) * kEarthRadiusKm;
  // A perigee of 120 km gives s = 42, so sfour = 42/R + 1 and qzms24 = (78/R)^4. Under 98 km, s is
  // held at 20, which gives (100/R)^4.
  if (perigeeKm < 156.0) {
    double s = perigeeKm - 78.0;
    if (perigeeKm < 98.0) s = 20.0;
    qzms24 = std::pow((120.0 - s) / kEarthRadiusKm, 4);
    sfour = s / kEarthRadiusKm + 1.0;
  }
  const double pinvsq = 1 / posq;
  const double tsi = 1 / (ao - sfour);
  m.eta_ = ao * e0 * tsi;
  const double etasq = m.eta_ * m.eta_;
  const double eeta = e0 * m.eta_;
  const double psisq = std::fabs(1 - etasq);
  const double coef = qzms24 * std::pow(tsi, 4);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double n0 = m.meanMotion_;
  const double cc2 = coef1 * n0 *
                     (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                      0.375 * kJ2 * tsi / psisq * m.con41_ * (8 + 3 * etasq * (8 + etasq)));
  m.cc1_ = m.bstar_ * cc2;
  double cc3 = 0;
  // cc3 and xmcof_ divide by e0 or e0·eta, so both stay zero for an eccentricity of 1e-4 or less.
  if (e0 > 1.0e-4) cc3 = -2 * coef * tsi * kJ3OverJ2 * n0 * sinio / e0;
  m.x1mth2_ = 1 - cosio2;
  m.cc4_ = 2 * n0 * coef1 * ao * omeosq *
           (m.eta_ * (2 + 0.5 * etasq) + e0 * (0.5 + 2 * etasq) -
            kJ2 * tsi / (ao * psisq) *
                (-3 * m.con41_ * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * m.x1mth2_ * (2 * etasq - eeta * (1 + etasq)) * std::cos(2 * m.argPerigee_)));
  m.cc5_ = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);
  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * kJ2 * pinvsq * n0;
  const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
  const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * n0;
  // These are the secular rates per minute of mean anomaly, perigee and node from J2 and J4; At
  // adds each one times t to the epoch angle.
  m.mdot_ = n0 + 0.5 * temp1 * rteosq * m.con41_ + 0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
  m.argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
               temp3 * (3 - 36 * cosio2 + 49 * cosio4);
  const double xhdot1 = -temp1 * cosio;
  m.nodedot_ = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * cosio;
  m.omgcof_ = m.bstar_ * cc3 * std::cos(m.argPerigee_);
  m.xmcof_ = e0 > 1.0e-4 ? -kTwoThirds * coef * m.bstar_ / eeta : 0.0;
  m.nodecf_ = 3.5 * omeosq * xhdot1 * m.cc1_;
  m.t2cof_ = 1.5 * m.cc1_;
  // The long-period term divides by 1 + cos i: held off zero for a retrograde equatorial orbit.
  const double onePlusCos = std::fabs(cosio + 1) > 1.5e-12 ? 1 + cosio : 1.5e-12;
  m.xlcof_ = -0.25 * kJ3OverJ2 * sinio * (3 + 5 * cosio) / onePlusCos;
  m.aycof_ = -0.5 * kJ3OverJ2 * sinio;
  // delmo_ and sinmao_ are the epoch values At subtracts from the same expressions at t, so those
  // drag terms start at zero at epoch.
  m.delmo_ = std::pow(1 + m.eta_ * std::cos(m.meanAnomaly_), 3);
  m.sinmao_ = std::sin(m.meanAnomaly_);
  m.x7thm1_ = 7 * cosio2 - 1;
  if (!m.simpleDrag_) {
    const double cc1sq = m.cc1_ * m.cc1_;
    m.d2_ = 4 * ao * tsi * cc1sq;
    const double temp = m.d2_ * tsi * m.cc1_ / 3;
    m.d3_ = (17 * ao + sfour) * temp;
    m.d4_ = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * m.cc1_;
    m.t3cof_ = m.d2_ + 2 * cc1sq;
    m.t4cof_ = 0.25 * (3 * m.d3_ + m.cc1_ * (12 * m.d2_ + 10 * cc1sq));
    m.t5cof_ = 0.2 * (3 * m.d4_ + 12 * m.cc1_ * m.d3_ + 6 * m.d2_ * m.d2_ + 15 * cc1sq * (2 * m.d2_ + cc1sq));
  }
  // Decayed at epoch is let through, because At still fills the state for it; any other error
  // refuses the set.
  const Sgp4Result first = m.At(0);
  if (first.error != Sgp4Error::None && first.error != Sgp4Error::Decayed) {
    refusal = std::string("the elements give no orbit at their epoch: ") + Sgp4ErrorText(first.error);
    return std::nullopt;
  }
  return m;
}

// t is in minutes from epoch and is negative before it. At only reads members, so calls may come
// in any order.
Sgp4Result Sgp4::At(double t) const {
  Sgp4Result result;
  // Secular gravity and drag.
  const double xmdf = meanAnomaly_ + mdot_ * t;
  const double argpdf = argPerigee_ + argpdot_ * t;
  const double nodedf = raan_ + nodedot_ * t;
  double argpm = argpdf;
  double mm = xmdf;
  const double t2 = t * t;
  double nodem = nodedf + nodecf_ * t2;
  // am = a·tempa², tempe is subtracted from the eccentricity and templ advances the mean anomaly;
  // the full-drag branch adds the t³ and t⁴ terms.
  double tempa = 1 - cc1_ * t;
  double tempe = bstar_ * cc4_ * t;
  double templ = t2cof_ * t2;
  if (!simpleDrag_) {
    const double delomg = omgcof_ * t;
    const double swing = 1 + eta_ * std::cos(xmdf);
    const double delm = xmcof_ * (swing * swing * swing - delmo_);
    const double temp = delomg + delm;
    mm = xmdf + temp;
    argpm = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
    tempe = tempe + bstar_ * cc5_ * (std::sin(mm) - sinmao_);
    templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
  }
  double nm = meanMotion_;
  double em = eccentricity_;
  if (nm <= 0) {
    result.error = Sgp4Error::MeanMotion;
    return result;
  }
  const double am = semiMajorAxis_ * tempa * tempa;
  nm = kXke / (am * std::sqrt(am));
  em = em - tempe;
  // Down to -0.001 is tolerated after drag, then raised to 1e-6 so the eccentricity is never
  // exactly zero below.
  if (em >= 1 || em < -0.001) {
    result.error = Sgp4Error::Eccentricity;
    return result;
  }
  if (em < 1.0e-6) em = 1.0e-6;
  mm = mm + meanMotion_ * templ;
  // The mean longitude is summed before any fmod and mm is rebuilt from the reduced angles, so all
  // three stay consistent. fmod keeps the sign, so the angles may be negative.
  double xlm = mm + argpm + nodem;
  nodem = std::fmod(nodem, kTwoPi);
  argpm = std::fmod(argpm, kTwoPi);
  xlm = std::fmod(xlm, kTwoPi);
  mm = std::fmod(xlm - argpm - nodem, kTwoPi);

  // Long-period periodics.
  const double axnl = em * std::cos(argpm);
  double temp = 1 / (am * (1 - em * em));
  const double aynl = em * std::sin(argpm) + temp * aycof_;
  const double xl = mm + argpm + nodem + temp * xlcof_ * axnl;

  // Kepler's equation, by Newton-Raphson with steps held below 0.95 rad.
  const double u = std::fmod(xl - nodem, kTwoPi);
  double eo1 = u;
  double tem5 = 9999.9;
  double sineo1 = 0;
  double coseo1 = 0;
  // The equation is solved for E + ω in the axnl/aynl form, with at most 10 steps, stopping once a
  // step is under 1e-12 rad. The initial 9999.9 only makes the loop start.
  for (int k = 1; std::fabs(tem5) >= 1.0e-12 && k <= 10; ++k) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    tem5 = 1 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0 ? 0.95 : -0.95;
    eo1 += tem5;
  }

  // Short-period periodics.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1 - el2);
  // pl below zero means el2 is above 1, where the square roots below would fail; the state is left
  // unfilled.
  if (pl < 0) {
    result.error = Sgp4Error::SemiLatusRectum;
    return result;
  }
  const double rl = am * (1 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1 - el2);
  temp = esine / (1 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1 - 2 * sinu * sinu;
  temp = 1 / pl;
  const double temp1 = 0.5 * kJ2 * temp;
  const double temp2 = temp1 * temp;

  const double mrt = rl * (1 - 1.5 * temp2 * betal * con41_) + 0.5 * temp1 * x1mth2_ * cos2u;
  su = su - 0.25 * temp2 * x7thm1_ * sin2u;
  const double xnode = nodem + 1.5 * temp2 * cosInclination_ * sin2u;
  const double xinc = inclination_ + 1.5 * temp2 * cosInclination_ * sinInclination_ * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2_ * sin2u / kXke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2_ * cos2u + 1.5 * con41_) / kXke;

  // Orientation vectors.
  const double sinsu = std::sin(su);
  const double cossu = std::cos(su);
  const double snod = std::sin(xnode);
  const double cnod = std::cos(xnode);
  const double sini = std::sin(xinc);
  const double cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const Vector3 uv{xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
  const Vector3 vv{xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};
  // One model velocity unit is 6378.135 × 0.0744 / 60 ≈ 7.9 km/s.
  const double kmPerS = kEarthRadiusKm * kXke / 60.0;
  result.state.positionKm = {mrt * uv.x * kEarthRadiusKm, mrt * uv.y * kEarthRadiusKm, mrt * uv.z * kEarthRadiusKm};
  result.state.velocityKmPerS = {(mvt * uv.x + rvdot * vv.x) * kmPerS, (mvt * uv.y + rvdot * vv.y) * kmPerS,
                                 (mvt * uv.z + rvdot * vv.z) * kmPerS};
  // The test uses the corrected radius mrt: under 1 earth radius, about 6378 km from the centre.
  if (mrt < 1.0) result.error = Sgp4Error::Decayed;
  return result;
}

// For a = 1.066 and e = 0.001, the perigee radius is 1.066 × 0.999 × 6378 ≈ 6792 km from the
// centre.
double Sgp4::PeriodMinutes() const { return kTwoPi / meanMotion_; }
double Sgp4::PerigeeKm() const { return semiMajorAxis_ * (1 - eccentricity_) * kEarthRadiusKm; }
double Sgp4::ApogeeKm() const { return semiMajorAxis_ * (1 + eccentricity_) * kEarthRadiusKm; }

}  // namespace kvt::orbit
