#include "post/ArcFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFar = std::numeric_limits<double>::infinity();
// Arcs stay below a half turn: a controller that rounds the end onto the start must not
// see a full circle, and a reader that guesses the short way round must not be fooled.
constexpr double kMaxSweep = 179.0 * kPi / 180.0;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Signed angle from a to b (counter-clockwise positive), both seen from the centre.
double Turn(double ax, double ay, double bx, double by) {
  return std::atan2(Cross(ax, ay, bx, by), ax * bx + ay * by);
}

struct ArcShape {
  double deviation = kFar;
  double sweep = 0.0;   // radians, signed
  double radius = 0.0;  // at the start, mm
};

// The arc as a controller runs it: the radius may change from start to end (the written
// centre is rounded), and it changes evenly along the angle, as Z does.
ArcShape Measure(const std::vector<CVec3>& p, size_t first, size_t last, double i, double j,
                 bool ccw) {
  ArcShape shape;
  const CVec3& s = p[first];
  const CVec3& e = p[last];
  const double cx = s.x + i, cy = s.y + j;
  const double r0 = std::hypot(s.x - cx, s.y - cy);
  const double r1 = std::hypot(e.x - cx, e.y - cy);
  if (!(r0 > 0.0) || !(r1 > 0.0) || last <= first) return shape;
  // The sweep the controller takes from start to end in the arc's direction.
  double sweep = Turn(s.x - cx, s.y - cy, e.x - cx, e.y - cy);
  if (ccw && sweep <= 0.0) sweep += 2.0 * kPi;
  if (!ccw && sweep >= 0.0) sweep -= 2.0 * kPi;
  // The points must run around the centre in the arc's direction and cover the same sweep.
  std::vector<double> angle(last - first + 1, 0.0);
  for (size_t k = first; k < last; ++k) {
    const CVec3& a = p[k];
    const CVec3& b = p[k + 1];
    const bool sameXY = a.x == b.x && a.y == b.y;
    if (sameXY && a.z != b.z) return shape;  // a plunge or climb is no part of an arc
    const double turn = sameXY ? 0.0 : Turn(a.x - cx, a.y - cy, b.x - cx, b.y - cy);
    if (!sameXY && (ccw ? !(turn > 0.0) : !(turn < 0.0))) return shape;
    angle[k + 1 - first] = angle[k - first] + turn;
  }
  if (std::fabs(angle.back() - sweep) > 1e-7) return shape;

  // Each point of a line meets the arc at the same angle and vice versa, so the distance
  // between the two at equal angles bounds how far either strays from the other: in XY the
  // difference of the radii, in Z the difference of the heights. The distance to the centre
  // along a line is convex, so its extremes lie at the ends and at the foot of the
  // perpendicular; Z differs nearly linearly, sampled at a few points between. The two are
  // combined at their largest, which bounds them wherever along the line they peak.
  double worst = 0.0;
  for (size_t k = first; k < last; ++k) {
    const CVec3& a = p[k];
    const CVec3& b = p[k + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double ts[6] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.0};
    int count = 5;
    if (len2 > 0.0) {
      const double foot = ((cx - a.x) * dx + (cy - a.y) * dy) / len2;
      if (foot > 0.0 && foot < 1.0) ts[count++] = foot;
    }
    double radial = 0.0, height = 0.0;
    for (int n = 0; n < count; ++n) {
      const CVec3 q = a + (b - a) * ts[n];
      const double phi = angle[k - first] + Turn(a.x - cx, a.y - cy, q.x - cx, q.y - cy);
      const double u = phi / sweep;
      radial = std::max(radial, std::fabs(std::hypot(q.x - cx, q.y - cy) - (r0 + (r1 - r0) * u)));
      height = std::max(height, std::fabs(q.z - (s.z + (e.z - s.z) * u)));
    }
    worst = std::max(worst, std::hypot(radial, height));
  }
  shape.deviation = worst;
  shape.sweep = sweep;
  shape.radius = r0;
  return shape;
}

double Quantise(double value, double step) { return std::round(value / step) * step; }

// The arc from the first to the last point whose centre, on the perpendicular bisector of
// the two, best fits the points between (least squares of |P - C|² - R², which is linear in
// the centre's place on the bisector), its centre rounded as it is written; false when it
// does not make an arc within the rules.
bool TryArc(const std::vector<CVec3>& p, size_t first, size_t last, const ARC_RULES& rules,
            ARC_PIECE& piece) {
  const CVec3& a = p[first];
  const CVec3& b = p[last];
  const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
  const double half = std::hypot(b.x - a.x, b.y - a.y) / 2.0;
  if (!(half > 0.0)) return false;
  const double nx = -(b.y - a.y) / (2.0 * half), ny = (b.x - a.x) / (2.0 * half);
  double num = 0.0, den = 0.0;
  for (size_t k = first + 1; k < last; ++k) {
    const double px = p[k].x - mx, py = p[k].y - my;
    const double along = nx * px + ny * py;
    num += along * ((px * px + py * py - half * half) / 2.0);
    den += along * along;
  }
  if (!(den > 0.0)) return false;
  const double t = num / den;
  const double step = rules.unit * std::pow(10.0, -rules.centreDecimals);
  piece.i = Quantise(mx + t * nx - a.x, step);
  piece.j = Quantise(my + t * ny - a.y, step);
  // Arcs stay below a half turn, so the side of the centre tells the direction.
  piece.ccw = Cross(-piece.i, -piece.j, b.x - a.x - piece.i, b.y - a.y - piece.j) > 0.0;
  piece.end = last;
  piece.arc = true;
  const ArcShape shape = Measure(p, first, last, piece.i, piece.j, piece.ccw);
  return shape.deviation <= rules.tolerance && std::fabs(shape.sweep) <= kMaxSweep &&
         shape.radius >= rules.minRadius && shape.radius <= rules.maxRadius &&
         shape.radius * std::fabs(shape.sweep) >= rules.minLength;
}

}  // namespace

double arc_Deviation(const std::vector<CVec3>& points, size_t first, size_t last, double i,
                     double j, bool ccw) {
  if (last >= points.size()) return kFar;
  return Measure(points, first, last, i, j, ccw).deviation;
}

std::vector<ARC_PIECE> arc_Fit(const std::vector<CVec3>& p, const ARC_RULES& rules) {
  std::vector<ARC_PIECE> pieces;
  const size_t n = p.size();
  size_t s = 0;
  while (s + 1 < n) {
    // The longest arc from s: double the run while it fits, then halve the gap to the first
    // run that did not.
    ARC_PIECE best, trial;
    size_t good = 0, bad = 0;
    const size_t limit = std::min(n - 1, s + std::max<size_t>(rules.maxPoints, 2));
    for (size_t len = 2; s + 2 <= limit; len *= 2) {
      const size_t e = std::min(s + len, limit);
      if (!TryArc(p, s, e, rules, trial)) {
        bad = e;
        break;
      }
      good = e;
      best = trial;
      if (e == limit) break;
    }
    if (good != 0 && bad != 0) {
      size_t lo = good, hi = bad;
      while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (TryArc(p, s, mid, rules, trial)) {
          lo = mid;
          best = trial;
        } else {
          hi = mid;
        }
      }
    }
    if (good == 0) {
      ARC_PIECE line;
      line.end = s + 1;
      pieces.push_back(line);
      s = s + 1;
    } else {
      pieces.push_back(best);
      s = best.end;
    }
  }
  return pieces;
}
