#include "geometry/SegmentDistance.h"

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
