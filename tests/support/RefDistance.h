#pragma once
// Reference distances for the geometry tests, written plainly (nearest point on each edge, and
// on the plane when its foot lies inside) so they share nothing with the code under test.
#include <algorithm>
#include <array>

#include "geometry/Vec.h"

namespace testref {

using Tri = std::array<CVec3, 3>;

inline double PointSegment(const CVec3& p, const CVec3& a, const CVec3& b) {
  const CVec3 d = b - a;
  const double dd = d.Dot(d);
  const double t = dd > 0.0 ? std::clamp((p - a).Dot(d) / dd, 0.0, 1.0) : 0.0;
  return (p - (a + d * t)).Length();
}

inline double PointTriangle(const CVec3& p, const Tri& t) {
  double best = std::min(
      {PointSegment(p, t[0], t[1]), PointSegment(p, t[1], t[2]), PointSegment(p, t[2], t[0])});
  const CVec3 e1 = t[1] - t[0], e2 = t[2] - t[0], w = p - t[0];
  const double a = e1.Dot(e1), b = e1.Dot(e2), c = e2.Dot(e2), d = w.Dot(e1), e = w.Dot(e2);
  const double det = a * c - b * b;
  if (det > 1e-18 * a * c) {
    const double u = (c * d - b * e) / det, v = (a * e - b * d) / det;
    if (u >= 0.0 && v >= 0.0 && u + v <= 1.0)
      best = std::min(best, (p - (t[0] + e1 * u + e2 * v)).Length());
  }
  return best;
}

}  // namespace testref
