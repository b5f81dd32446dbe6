/*
 * Implements the slow stages behind the inline Orient2D and InCircle2D filters, plus the shared
 * predicate object. OrientSlow and InCircleSlow receive the float determinant and its permanent.
 * They first try a wider error bound, then an exact evaluation in fixed-width integers when
 * ToIntegers can put every coordinate on one binary scale, and only then the ExtDouble evaluation.
 * The interval functions enclose the determinant in outward-widened doubles and report only a
 * sign.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Delauney/ExtDouble.h"
#include "Delauney/PlanarGeometry.h"

using PlanarGeometry::CVertex2;

// A function-local static, built on first use, so every caller shares one set of filter settings
// such as maxCoord and robust.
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

// Each bound is scaled by one relative step away from the enclosed value and then moved by one
// subnormal. A bound that rounding made too tight, or that underflowed to 0, therefore still
// encloses the true value.
inline Iv Widen(double lo, double hi) {
  return {lo * (lo < 0 ? kUp : kDown) - kTiny, hi * (hi > 0 ? kUp : kDown) + kTiny};
}
inline Iv Diff(double a, double b) {
  const double d = a - b;
  return Widen(d, d);
}
inline Iv Add(const Iv& a, const Iv& b) { return Widen(a.lo + b.lo, a.hi + b.hi); }
inline Iv Sub(const Iv& a, const Iv& b) { return Widen(a.lo - b.hi, a.hi - b.lo); }
// The extremes of the four corner products bound the product for any mix of signs in the two
// intervals.
inline Iv Mul(const Iv& a, const Iv& b) {
  const double p1 = a.lo * b.lo, p2 = a.lo * b.hi, p3 = a.hi * b.lo, p4 = a.hi * b.hi;
  return Widen(std::min(std::min(p1, p2), std::min(p3, p4)),
               std::max(std::max(p1, p2), std::max(p3, p4)));
}
// Tighter than Mul(a, a) for an interval spanning zero: [-1, 2] gives [0, 4] here but [-2, 4] from
// Mul.
inline Iv Square(const Iv& a) {
  const double l = a.lo * a.lo, h = a.hi * a.hi;
  if (a.lo >= 0) return Widen(l, h);
  if (a.hi <= 0) return Widen(h, l);
  return Widen(0.0, std::max(l, h));
}
// NaN bounds (overflow) never decide.
inline double Decide(const Iv& d) {
  // A result of 0 means the interval contains zero, so the sign is undecided, not that the value
  // is zero.
  if (d.lo > 0) return 1.0;
  if (d.hi < 0) return -1.0;
  return 0.0;
}

}  // namespace

double CBasic2Dpred_Rob::OrientInterval(const CVertex2& a, const CVertex2& b, const CVertex2& c) {
  const Iv acx = Diff(a.x, c.x), bcy = Diff(b.y, c.y), bcx = Diff(b.x, c.x), acy = Diff(a.y, c.y);
  return Decide(Sub(Mul(acx, bcy), Mul(bcx, acy)));
}

// The expanded six-term form of (a.x - c.x)(b.y - c.y) - (b.x - c.x)(a.y - c.y), so no coordinate
// difference is taken in doubles.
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

namespace {

// Doubles as integers on one common binary scale: value = n[i] * 2^scale.
template <int N>
bool ToIntegers(const double (&v)[N], int64_t (&n)[N], int& scale) {
  int64_t mant[N];
  int exp[N];
  // Example: 1.5 = 3 * 2^-1 and 0.25 = 1 * 2^-2 give lowest -2, n = {6, 1} and scale -2. lowest
  // starts at a sentinel above any real exponent.
  int lowest = 1 << 30;
  for (int i = 0; i < N; ++i) {
    // Straight from the bits: value = mantissa * 2^exponent.
    const uint64_t bits = std::bit_cast<uint64_t>(v[i]);
    // An exponent field of 0 is a subnormal: no implicit bit, exponent -1074. Otherwise the
    // implicit bit is added, and the field minus 1075 (bias plus 52 fraction bits) is the exponent
    // of the integer mantissa.
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    if (field == 0x7ff) return false;  // infinity or NaN
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e = -1074;
    if (field != 0) {
      m |= uint64_t(1) << 52;
      e = field - 1075;
    }
    if (m == 0) {
      mant[i] = 0;
      exp[i] = 0;
      continue;
    }
    // Dropping trailing zero bits raises the exponent, which keeps the spread between values, and
    // so the shifts below, as small as possible.
    const int tz = __builtin_ctzll(m);
    m >>= tz;
    mant[i] = (bits >> 63) ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
    exp[i] = e + tz;
    lowest = std::min(lowest, exp[i]);
  }
  // All inputs are zero, so no exponent was seen and any scale works.
  if (lowest == 1 << 30) lowest = 0;
  for (int i = 0; i < N; ++i) {
    if (mant[i] == 0) {
      n[i] = 0;
      continue;
    }
    const int shift = exp[i] - lowest;
    const uint64_t mag = static_cast<uint64_t>(mant[i] < 0 ? -mant[i] : mant[i]);
    // Testing shift > 61 first also keeps the shift count 61 - shift from going negative.
    if (shift > 61 || (mag >> (61 - shift)) != 0) return false;  // |n| < 2^61
    n[i] = mant[i] * (int64_t(1) << shift);
  }
  scale = lowest;
  return true;
}

using i128 = __int128;
using u128 = unsigned __int128;

// Signed 256-bit integer in two's complement, least significant word first.
struct I256 {
  uint64_t w[4] = {0, 0, 0, 0};
  bool Negative() const { return (w[3] >> 63) != 0; }
  bool Zero() const { return !(w[0] | w[1] | w[2] | w[3]); }
  void Negate() {
    unsigned carry = 1;
    for (uint64_t& x : w) {
      const u128 s = static_cast<u128>(~x) + carry;
      x = static_cast<uint64_t>(s);
      carry = static_cast<unsigned>(s >> 64);
    }
  }
  I256& operator+=(const I256& b) {
    unsigned carry = 0;
    for (int i = 0; i < 4; ++i) {
      const u128 s = static_cast<u128>(w[i]) + b.w[i] + carry;
      w[i] = static_cast<uint64_t>(s);
      carry = static_cast<unsigned>(s >> 64);
    }
    return *this;
  }
  // Works on the magnitude, so the sign is kept exactly. The Horner steps in base 2^64 round, but
  // a nonzero value never becomes 0.
  double ToDouble() const {
    I256 m = *this;
    const bool neg = m.Negative();
    if (neg) m.Negate();
    double d = 0.0;
    for (int i = 3; i >= 0; --i) d = d * 18446744073709551616.0 + static_cast<double>(m.w[i]);
    return neg ? -d : d;
  }
};

// Schoolbook product of the 64-bit halves of both magnitudes. Each column sum adds at most four
// values below 2^64 and so fits in 128 bits. The sign is applied at the end.
I256 Mul(i128 a, i128 b) {
  const bool neg = (a < 0) != (b < 0);
  const u128 x = static_cast<u128>(a < 0 ? -a : a), y = static_cast<u128>(b < 0 ? -b : b);
  const uint64_t x0 = static_cast<uint64_t>(x), x1 = static_cast<uint64_t>(x >> 64);
  const uint64_t y0 = static_cast<uint64_t>(y), y1 = static_cast<uint64_t>(y >> 64);
  const u128 p00 = static_cast<u128>(x0) * y0, p01 = static_cast<u128>(x0) * y1;
  const u128 p10 = static_cast<u128>(x1) * y0, p11 = static_cast<u128>(x1) * y1;
  I256 r;
  r.w[0] = static_cast<uint64_t>(p00);
  const u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
  r.w[1] = static_cast<uint64_t>(mid);
  const u128 hi = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p11);
  r.w[2] = static_cast<uint64_t>(hi);
  r.w[3] = static_cast<uint64_t>((hi >> 64) + static_cast<uint64_t>(p11 >> 64));
  if (neg) r.Negate();
  return r;
}

}  // namespace

bool CBasic2Dpred_Rob::OrientInteger(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                     double& out) {
  const double v[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
  int64_t n[6];
  int scale = 0;
  if (!ToIntegers(v, n, scale)) return false;
  const i128 acx = n[0] - n[4], acy = n[1] - n[5], bcx = n[2] - n[4], bcy = n[3] - n[5];
  const i128 det = acx * bcy - bcx * acy;  // |det| < 2^125
  // det counts units of 2^scale squared, hence 2 * scale. If ldexp underflows a nonzero det to 0,
  // the smallest subnormal of the same sign keeps the sign.
  out = std::ldexp(static_cast<double>(det), 2 * scale);
  if (out == 0.0 && det != 0) out = det > 0 ? kTiny : -kTiny;
  return true;
}

bool CBasic2Dpred_Rob::InCircleInteger(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                       const CVertex2& d, double& out) {
  const double v[8] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
  int64_t n[8];
  int scale = 0;
  if (!ToIntegers(v, n, scale)) return false;
  const i128 ax = n[0] - n[6], ay = n[1] - n[7], bx = n[2] - n[6], by = n[3] - n[7];
  const i128 cx = n[4] - n[6], cy = n[5] - n[7];
  // Differences below 2^62, so lifts and cofactors stay below 2^126.
  const i128 a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  // Each product is below 2^250, so the sum of three stays well inside the signed 256-bit range.
  I256 det = Mul(c2, ax * by - bx * ay);
  det += Mul(b2, ay * cx - ax * cy);
  det += Mul(a2, bx * cy - by * cx);
  // The determinant has degree four in the coordinates, so its units are 2^(4 * scale).
  out = std::ldexp(det.ToDouble(), 4 * scale);
  if (out == 0.0 && !det.Zero()) out = det.Negative() ? -kTiny : kTiny;
  return true;
}

// The interval stage encloses the determinant in det -+ its rounding error bound
// (3.02 and 13.01 units of 2^-53 of the permanent for the evaluation order used above).
double CBasic2Dpred_Rob::OrientSlow(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                    double det, double perm) {
  // Cheapest first: a wider bound can decide from det alone. The integer stage is exact when the
  // coordinates fit. The ExtDouble stage covers the rest, such as coordinates whose exponents lie
  // too far apart.
  const double err = 0x1p-50 * perm + 1e-290;
  if (det - err > 0) return 1.0;
  if (det + err < 0) return -1.0;
  double exact = 0.0;
  if (OrientInteger(a, b, c, exact)) return exact;
  return OrientExact(a, b, c);
}

double CBasic2Dpred_Rob::InCircleSlow(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                      const CVertex2& d, double det, double perm) {
  const double err = 0x1p-49 * perm + 1e-290;
  if (det - err > 0) return 1.0;
  if (det + err < 0) return -1.0;
  double exact = 0.0;
  if (InCircleInteger(a, b, c, d, exact)) return exact;
  return InCircleExact(a, b, c, d);
}
