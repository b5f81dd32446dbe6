#include <algorithm>
#include <limits>

#include "Delauney/ExtDouble.h"
#include "Delauney/PlanarGeometry.h"

using PlanarGeometry::CVertex2;

CBasic2Dpred_Rob& dl_Predicates() {
  static CBasic2Dpred_Rob pred;
  return pred;
}

namespace {

// Closed interval that contains the true value of a computation in doubles: every result is
// pushed outward by one unit in the last place (and by the smallest subnormal, which covers
// rounding below the normal range).
struct Iv {
  double lo, hi;
};

constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52
constexpr double kDown = 0.9999999999999998;  // 1 - 2^-52
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

inline Iv Widen(double lo, double hi) {
  return {lo * (lo < 0 ? kUp : kDown) - kTiny, hi * (hi > 0 ? kUp : kDown) + kTiny};
}
inline Iv Diff(double a, double b) {
  const double d = a - b;
  return Widen(d, d);
}
inline Iv Add(const Iv& a, const Iv& b) { return Widen(a.lo + b.lo, a.hi + b.hi); }
inline Iv Sub(const Iv& a, const Iv& b) { return Widen(a.lo - b.hi, a.hi - b.lo); }
inline Iv Mul(const Iv& a, const Iv& b) {
  const double p1 = a.lo * b.lo, p2 = a.lo * b.hi, p3 = a.hi * b.lo, p4 = a.hi * b.hi;
  return Widen(std::min(std::min(p1, p2), std::min(p3, p4)),
               std::max(std::max(p1, p2), std::max(p3, p4)));
}
inline Iv Square(const Iv& a) {
  const double l = a.lo * a.lo, h = a.hi * a.hi;
  if (a.lo >= 0) return Widen(l, h);
  if (a.hi <= 0) return Widen(h, l);
  return Widen(0.0, std::max(l, h));
}
// NaN bounds (overflow) never decide.
inline double Decide(const Iv& d) {
  if (d.lo > 0) return 1.0;
  if (d.hi < 0) return -1.0;
  return 0.0;
}

}  // namespace

double CBasic2Dpred_Rob::OrientInterval(const CVertex2& a, const CVertex2& b, const CVertex2& c) {
  const Iv acx = Diff(a.x, c.x), bcy = Diff(b.y, c.y), bcx = Diff(b.x, c.x), acy = Diff(a.y, c.y);
  return Decide(Sub(Mul(acx, bcy), Mul(bcx, acy)));
}

double CBasic2Dpred_Rob::OrientExact(const CVertex2& a, const CVertex2& b, const CVertex2& c) {
  const ExtDouble ax(a.x), ay(a.y), bx(b.x), by(b.y), cx(c.x), cy(c.y);
  const ExtDouble det = ax * by + ay * cx + bx * cy - ax * cy - ay * bx - by * cx;
  return det.ToDouble();
}

double CBasic2Dpred_Rob::InCircleInterval(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                          const CVertex2& d) {
  const Iv ax = Diff(a.x, d.x), ay = Diff(a.y, d.y);
  const Iv bx = Diff(b.x, d.x), by = Diff(b.y, d.y);
  const Iv cx = Diff(c.x, d.x), cy = Diff(c.y, d.y);
  const Iv a2 = Add(Square(ax), Square(ay));
  const Iv b2 = Add(Square(bx), Square(by));
  const Iv c2 = Add(Square(cx), Square(cy));
  const Iv t1 = Mul(Mul(ax, by), c2), t2 = Mul(Mul(ay, b2), cx), t3 = Mul(Mul(bx, a2), cy);
  const Iv t4 = Mul(Mul(b2, ax), cy), t5 = Mul(Mul(bx, ay), c2), t6 = Mul(Mul(a2, by), cx);
  return Decide(Sub(Sub(Sub(Add(Add(t1, t2), t3), t4), t5), t6));
}

double CBasic2Dpred_Rob::InCircleExact(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                       const CVertex2& d) {
  const ExtDouble dx(d.x), dy(d.y);
  const ExtDouble ax = ExtDouble(a.x) - dx, ay = ExtDouble(a.y) - dy;
  const ExtDouble bx = ExtDouble(b.x) - dx, by = ExtDouble(b.y) - dy;
  const ExtDouble cx = ExtDouble(c.x) - dx, cy = ExtDouble(c.y) - dy;
  const ExtDouble a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  // The grouped form has the same exact value as the six products and needs fewer digits.
  const ExtDouble det =
      c2 * (ax * by - bx * ay) + b2 * (ay * cx - ax * cy) + a2 * (bx * cy - by * cx);
  return det.ToDouble();
}

double CBasic2Dpred_Rob::OrientSlow(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                    double) const {
  const double s = OrientInterval(a, b, c);
  if (s != 0.0) return s;
  return OrientExact(a, b, c);
}

double CBasic2Dpred_Rob::InCircleSlow(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                      const CVertex2& d, double) const {
  const double s = InCircleInterval(a, b, c, d);
  if (s != 0.0) return s;
  return InCircleExact(a, b, c, d);
}
