/*
 * Computes the squared distance between two segments and the nearest point of a triangle, by
 * clamped parameter solving and by region tests.
 */
#include "geometry/SegmentDistance.h"

#include <cmath>

namespace {

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

double geo_SegmentSegmentDist2(const CVec3& p1, const CVec3& q1, const CVec3& p2, const CVec3& q2) {
  const CVec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const double a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
  double s = 0.0, t = 0.0;
  if (a <= 0.0 && e <= 0.0) return r.Dot(r);
  if (a <= 0.0) {
    t = Clamp01(f / e);
  } else {
    const double c = d1.Dot(r);
    if (e <= 0.0) {
      s = Clamp01(-c / a);
    } else {
      const double b = d1.Dot(d2), den = a * e - b * b;
      // Parallel segments (den 0) start from s = 0. t then follows from s, and when it falls
      // outside [0, 1] it is clamped and s recomputed. Example: (0,0,0)-(2,0,0) against
      // (1,1,0)-(1,3,0) gives s = 0.5 and t = -0.5, so t = 0, s = 0.5 and the distance squared is
      // 1.
      s = den > 0.0 ? Clamp01((b * f - c * e) / den) : 0.0;
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = Clamp01(-c / a);
      } else if (t > 1.0) {
        t = 1.0;
        s = Clamp01((b - c) / a);
      }
    }
  }
  const CVec3 d = (p1 + d1 * s) - (p2 + d2 * t);
  return d.Dot(d);
}

// By the regions of the corners, edges and face.
CVec3 geo_NearestOnTriangle(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c) {
  const CVec3 ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab.Dot(ap), d2 = ac.Dot(ap);
  // Tests run in order: corner a, corner b, edge ab, corner c, edge ac, edge bc, then the face;
  // the first that holds decides.
  if (d1 <= 0.0 && d2 <= 0.0) return a;
  const CVec3 bp = p - b;
  const double d3 = ab.Dot(bp), d4 = ac.Dot(bp);
  if (d3 >= 0.0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));
  const CVec3 cp = p - c;
  const double d5 = ab.Dot(cp), d6 = ac.Dot(cp);
  if (d6 >= 0.0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double sum = va + vb + vc;
  if (!(std::fabs(sum) > 0.0)) return a;  // a degenerate triangle: its corners and edges count
  // Inside the face: the weights of b and c are their region values over the sum.
  const double v = vb / sum, w = vc / sum;
  return a + ab * v + ac * w;
}
