/*
 * Builds raw XY patterns: an inward spiral over a disc, a helical descent around a circle, and
 * zigzag arc passes. Each pattern samples its circle at the angle from path_ChordAngle, so
 * successive points stay within tolerance of the true arc, and StepCount splits a height into
 * equal levels.
 */
#include "cam/PathPatterns.h"

#include <algorithm>
#include <cmath>

#include "core/FrontEnd.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Below a positive chord angle the point count would be infinite; such tolerances are refused.
bool ChordUsable(double angle) { return std::isfinite(angle) && angle > 0.0; }

DCRV3 Point(double angle, double rho, double z, uint8_t flag) {
  return DCRV3{rho * std::cos(angle), rho * std::sin(angle), z, flag};
}

// Number of levels between zTop and zBottom, 0 when there is nothing to cut.
long StepCount(double stepDown, double zBottom, double zTop) {
  if (!(stepDown > 0.0)) return 0;
  // Levels round up so that no level exceeds stepDown: a 10 mm height with a 3 mm step gives
  // ceil(3.33) = 4 levels of 2.5 mm.
  const double levels = std::ceil((zTop - zBottom) / stepDown);
  if (!(levels > 0.0) || !std::isfinite(levels)) return 0;
  return static_cast<long>(levels);
}

}  // namespace

// A chord spanning angle a on radius rho bulges rho(1 - cos(a/2)) from the arc. Setting that to
// the tolerance gives a = 2 acos((rho - tol)/rho). For rho 10 and tolerance 0.01 this is about
// 0.0894 rad, or 71 points per turn.
double path_ChordAngle(double rho, double tolerance) {
  // A circle smaller than the tolerance is covered by any chord: clamp to the half turn.
  const double c = std::clamp((rho - tolerance) / rho, -1.0, 1.0);
  return 2.0 * std::acos(c);
}

bool path_CircleSpiral(double radius, double stepOver, double z, double tolerance,
                       std::vector<DCRV3>& path) {
  // Revolutions truncate: a radius of 10 with a step of 3 gives 3 turns, each moving inward by e =
  // 10/3.
  const double revolutions = stepOver > 0.0 ? std::trunc(radius / stepOver) : 0.0;
  if (!(revolutions > 1.0) || !std::isfinite(revolutions)) {
    eah_Ask("Spiral path: Step across too big for this area", "VORN Base", MsgButtons::Ok,
            MsgIcon::None, MsgResult::Ok);
    return true;
  }
  if (!ChordUsable(path_ChordAngle(radius, tolerance))) return true;
  const long n = static_cast<long>(revolutions);
  const double e = radius / static_cast<double>(n);
  path.clear();
  for (long j = 0; j < n; ++j) {
    const double rho = radius - e * static_cast<double>(j);
    // Points per revolution follow the revolution's starting radius.
    const long m = static_cast<long>(std::trunc(2.0 * kPi / path_ChordAngle(rho, tolerance) + 1.0));
    for (long k = 0; k < m; ++k) {
      const double f = static_cast<double>(k) / static_cast<double>(m);
      path.push_back(Point(2.0 * kPi * f, rho - e * f, z, 0));
    }
    path.back().flag = CRV_MARK;
  }
  path.front().flag = CRV_SUBCRV;
  return false;
}

bool path_CircleStepCut(double radius, double stepDown, double zBottom, double zTop,
                        double tolerance, std::vector<DCRV3>& path) {
  const long levels = StepCount(stepDown, zBottom, zTop);
  if (levels <= 0) return true;
  const double chord = path_ChordAngle(radius, tolerance);
  if (!ChordUsable(chord)) return true;
  const double dz = (zTop - zBottom) / static_cast<double>(levels);
  // m stays fractional and f = k/m stays below 1. Each level therefore stops just short of
  // closing, and the next level continues the same descending helix from angle 0.
  const double m = 2.0 * kPi / chord + 1.0;
  path.clear();
  for (long p = 0; p <= levels; ++p) {
    for (long k = 0; static_cast<double>(k) < m; ++k) {
      const double f = static_cast<double>(k) / m;
      // On the final pass p = levels, the height would drop below zBottom, so clamping flattens it
      // into the closing circle at the floor.
      const double z = std::max(zBottom, zTop - dz * static_cast<double>(p) - dz * f);
      path.push_back(Point(2.0 * kPi * f, radius, z, 0));
    }
  }
  path.front().flag = CRV_SUBCRV;
  return false;
}

bool path_ArcStepCut(double radius, double startAngle, double endAngle, double stepDown,
                     double zBottom, double zTop, double tolerance, std::vector<DCRV3>& path) {
  const long levels = StepCount(stepDown, zBottom, zTop);
  if (levels <= 0) return true;
  const double sweep = endAngle - startAngle;
  const double chord = path_ChordAngle(radius, tolerance);
  if (!(sweep > 0.0) || !ChordUsable(chord)) {
    // An empty or reversed arc has no direction to cut in.
    path.clear();
    return true;
  }
  // ceil(sweep/chord + 1) is at least 2 because sweep > 0, so m - 1 never divides by zero. The
  // points land exactly on both end angles.
  const long m = static_cast<long>(std::ceil(sweep / chord + 1.0));
  const double dz = (zTop - zBottom) / static_cast<double>(levels);
  path.clear();
  for (long p = 0; p <= levels; ++p) {
    const double z = std::max(zBottom, zTop - static_cast<double>(p) * dz);
    for (long i = 0; i < m; ++i) {
      // Odd levels walk the index backwards, so each pass starts where the previous one ended.
      const long k = (p % 2 == 0) ? i : m - 1 - i;
      const double angle = startAngle + sweep * static_cast<double>(k) / static_cast<double>(m - 1);
      path.push_back(Point(angle, radius, z, (k == 0 || k == m - 1) ? CRV_MARK : 0));
    }
  }
  path.front().flag = CRV_SUBCRV;
  return false;
}
