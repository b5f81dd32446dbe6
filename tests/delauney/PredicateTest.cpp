/*
 * Checks the 2D orientation and in-circle predicates of CBasic2Dpred_Rob against reference signs
 * that are computed entirely in ExtDouble arithmetic. Each test builds hard inputs, then asserts
 * that the robust mode returns the reference sign. The inputs are points nudged off a line, points
 * on a circle, lattice points with many ties, coordinates of widely different exponent, and whole
 * numbers around a size limit. The plain mode is only counted, never asserted, to show that the
 * inputs defeat ordinary evaluation. The static exact and interval stages are also called
 * directly, and Pred sets robust and maxCoord on a fresh object before each use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Delauney/ExtDouble.h"
#include "Delauney/PlanarGeometry.h"

using PlanarGeometry::CVertex2;

namespace {

// Reference signs in plain exact digits, without the filters.
int ExactOrientSign(const CVertex2& a, const CVertex2& b, const CVertex2& c) {
  // Every coordinate becomes an ExtDouble before any subtraction, so no difference or product is
  // rounded. For a=(0,0), b=(1,0), c=(0,1) the expression is 0·(−1) − 1·(−1) = 1, so
  // counter-clockwise turns give a positive sign.
  const ExtDouble ax(a.x), ay(a.y), bx(b.x), by(b.y), cx(c.x), cy(c.y);
  return ((ax - cx) * (by - cy) - (bx - cx) * (ay - cy)).Sign();
}
int ExactInCircleSign(const CVertex2& a, const CVertex2& b, const CVertex2& c, const CVertex2& d) {
  // The points are translated so d is the origin, and then the lifted 3×3 determinant is expanded
  // by hand. For the unit triangle with d=(0.4,0.4) it comes to 0.48, so a point inside the circle
  // of a counter-clockwise triangle is positive.
  const ExtDouble ax = ExtDouble(a.x) - ExtDouble(d.x), ay = ExtDouble(a.y) - ExtDouble(d.y);
  const ExtDouble bx = ExtDouble(b.x) - ExtDouble(d.x), by = ExtDouble(b.y) - ExtDouble(d.y);
  const ExtDouble cx = ExtDouble(c.x) - ExtDouble(d.x), cy = ExtDouble(c.y) - ExtDouble(d.y);
  const ExtDouble det = ax * by * (cx * cx + cy * cy) + ay * (bx * bx + by * by) * cx +
                        bx * (ax * ax + ay * ay) * cy - (bx * bx + by * by) * ax * cy -
                        bx * ay * (cx * cx + cy * cy) - (ax * ax + ay * ay) * by * cx;
  return det.Sign();
}
// The predicates are only meaningful by sign, so they are reduced to −1, 0 or 1 before being
// compared with the reference ints.
int Sign(double v) { return (v > 0) - (v < 0); }

// Predicate object in the given mode with the global filter set for the coordinates used.
CBasic2Dpred_Rob Pred(bool robust, double maxCoord) {
  CBasic2Dpred_Rob p;
  // maxCoord must bound every coordinate the test draws, so each caller passes its own range.
  p.robust = robust;
  p.maxCoord = maxCoord;
  return p;
}

}  // namespace

// A default-constructed object is checked for its constants, and then both modes must agree on
// small inputs that are exactly representable.
TEST(Predicates, ConstantsAndSimpleSigns) {
  const CBasic2Dpred_Rob p;
  // EXPECT_EQ here demands exact equality, so both values must be built from exactly these powers
  // of two.
  EXPECT_EQ(p.epsOrient, std::ldexp(1.0, -49));
  EXPECT_EQ(p.epsInCircle, 23 * std::ldexp(1.0, -51));
  EXPECT_TRUE(p.robust);
  const CVertex2 a{0, 0, 0}, b{1, 0, 1}, c{0, 1, 2}, inside{0.4, 0.4, 3}, far{5, 5, 4};
  for (bool robust : {false, true}) {
    const CBasic2Dpred_Rob q = Pred(robust, 5);
    EXPECT_GT(q.Orient2D(a, b, c), 0);
    EXPECT_LT(q.Orient2D(a, c, b), 0);
    // (7,0) lies on the x-axis through a and b beyond the segment, so the result is zero, not a
    // side.
    EXPECT_EQ(q.Orient2D(a, b, CVertex2{7, 0, 5}), 0);
    EXPECT_GT(q.InCircle2D(a, b, c, inside), 0);
    EXPECT_LT(q.InCircle2D(a, b, c, far), 0);
    // (1,1) is the fourth corner of the unit square, so it lies exactly on the circle through the
    // other three corners.
    EXPECT_EQ(q.InCircle2D(a, b, c, CVertex2{1, 1, 6}), 0);
  }
}

// Points off a long line by 1e-12 mm: the robust mode has the exact sign every time; the
// plain determinant does not (which shows the cases are hard).
TEST(Predicates, RobustOrientDecidesNearCollinearByTheExactSign) {
  // A fixed seed makes each run repeat the same inputs, and the `<< i` reports which one failed.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-500, 500), t(0.0, 1.0);
  const int offsets[] = {-1, 0, 1};
  const CBasic2Dpred_Rob robust = Pred(true, 1000), plain = Pred(false, 1000);
  int plainWrong = 0, nonZero = 0;
  for (int i = 0; i < 20000; ++i) {
    const CVertex2 a{u(rng), u(rng), 0}, b{u(rng), u(rng), 1};
    const double s = t(rng);
    // k cycles through −1e-12, 0 and +1e-12. Even with k = 0, c is rounded, so it is usually not
    // exactly on the line.
    const double k = offsets[i % 3] * 1e-12;
    const CVertex2 c{a.x + s * (b.x - a.x) + k, a.y + s * (b.y - a.y) - k, 2};
    const int ref = ExactOrientSign(a, b, c);
    nonZero += ref != 0;
    ASSERT_EQ(Sign(robust.Orient2D(a, b, c)), ref) << i;
    // A cyclic rotation of the same three points must give the same sign.
    ASSERT_EQ(Sign(robust.Orient2D(b, c, a)), ref) << i;
    plainWrong += Sign(plain.Orient2D(a, b, c)) != ref;
  }
  // With 20000 points, more than 10000 must be off the line, so exact zeros cannot make the test
  // pass trivially.
  EXPECT_GT(nonZero, 10000);
  // More than 100 plain-mode errors are required, which confirms that the cases are really hard.
  EXPECT_GT(plainWrong, 100);
}

TEST(Predicates, RobustInCircleIsExactOnNearlyCocircularPoints) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> ang(0, 6.283185307179586), u(-500, 500);
  const CBasic2Dpred_Rob robust = Pred(true, 1000);
  int plainWrong = 0;
  const CBasic2Dpred_Rob plain = Pred(false, 1000);
  for (int i = 0; i < 20000; ++i) {
    // The radius lies between 1 and 51, because |u| is at most 500 and that divided by 10 is at
    // most 50.
    const double cx = u(rng), cy = u(rng), r = 1 + std::fabs(u(rng)) / 10;
    CVertex2 p[4];
    for (int k = 0; k < 4; ++k) {
      const double a = ang(rng);
      p[k] = {cx + r * std::cos(a), cy + r * std::sin(a), k};
    }
    // The in-circle sign convention assumes a counter-clockwise triangle, so the order is flipped
    // by the exact sign.
    if (ExactOrientSign(p[0], p[1], p[2]) < 0) std::swap(p[1], p[2]);
    const int ref = ExactInCircleSign(p[0], p[1], p[2], p[3]);
    ASSERT_EQ(Sign(robust.InCircle2D(p[0], p[1], p[2], p[3])), ref) << i;
    plainWrong += Sign(plain.InCircle2D(p[0], p[1], p[2], p[3])) != ref;
  }
  // Only one plain-mode error is needed to show that these cases are near the edge.
  EXPECT_GT(plainWrong, 0);
}

// The lattice of the simulation (steps that are not binary fractions) and exactly cocircular
// integer points, with every stage against the reference.
TEST(Predicates, LatticeTiesAndCoordinatesOfVeryDifferentSize) {
  // maxCoord 600 covers the largest coordinate, (130+3)·3.81 ≈ 506.7.
  const CBasic2Dpred_Rob robust = Pred(true, 600);
  std::mt19937_64 rng(9);
  std::uniform_int_distribution<int> idx(-130, 130), d(-3, 3);
  for (int i = 0; i < 20000; ++i) {
    const int x = idx(rng), y = idx(rng);
    const double s = 3.81;
    // The other points are drawn within 3 lattice steps of a, so collinear triples and cocircular
    // quadruples are common.
    const CVertex2 a{x * s, y * s, 0}, b{(x + d(rng)) * s, (y + d(rng)) * s, 1};
    const CVertex2 c{(x + d(rng)) * s, (y + d(rng)) * s, 2};
    const CVertex2 e{(x + d(rng)) * s, (y + d(rng)) * s, 3};
    ASSERT_EQ(Sign(robust.Orient2D(a, b, c)), ExactOrientSign(a, b, c));
    // The in-circle test only runs on triangles that are strictly counter-clockwise, as the
    // reference convention needs.
    if (ExactOrientSign(a, b, c) > 0) {
      ASSERT_EQ(Sign(robust.InCircle2D(a, b, c, e)), ExactInCircleSign(a, b, c, e));
    }
  }
  // Mixed magnitudes force the digit stage.
  const CBasic2Dpred_Rob wide = Pred(true, 1e30);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> ex(-60, 90);
  for (int i = 0; i < 3000; ++i) {
    CVertex2 p[4];
    for (int k = 0; k < 4; ++k)
      p[k] = {std::ldexp(mant(rng), ex(rng)), std::ldexp(mant(rng), ex(rng)), k};
    // Make every third one exactly collinear along an axis-aligned line.
    if (i % 3 == 0) p[2] = {p[0].x, p[1].y, 2}, p[1].x = p[0].x;
    ASSERT_EQ(Sign(wide.Orient2D(p[0], p[1], p[2])), ExactOrientSign(p[0], p[1], p[2]));
    // The exact stage is called on its own, without any filter in front of it.
    ASSERT_EQ(Sign(CBasic2Dpred_Rob::OrientExact(p[0], p[1], p[2])),
              ExactOrientSign(p[0], p[1], p[2]));
    const int o = ExactOrientSign(p[0], p[1], p[2]);
    if (o < 0) std::swap(p[1], p[2]);
    // Degenerate triangles have no defined in-circle sign under the swap convention, so they are
    // skipped.
    if (o != 0) {
      ASSERT_EQ(Sign(wide.InCircle2D(p[0], p[1], p[2], p[3])),
                ExactInCircleSign(p[0], p[1], p[2], p[3]));
      ASSERT_EQ(Sign(CBasic2Dpred_Rob::InCircleExact(p[0], p[1], p[2], p[3])),
                ExactInCircleSign(p[0], p[1], p[2], p[3]));
    }
  }
}

TEST(Predicates, IntervalStageDecidesOnlyWhenBoundsExcludeZero) {
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> u(-100, 100);
  for (int i = 0; i < 20000; ++i) {
    const CVertex2 a{u(rng), u(rng), 0}, b{u(rng), u(rng), 1};
    const CVertex2 c{(a.x + b.x) / 2, (a.y + b.y) / 2, 2}, d{u(rng), u(rng), 3};
    // A zero from the interval stage means "undecided" and is not checked. Any nonzero result must
    // already be the exact sign. c is the midpoint of a and b, so it is exactly or nearly
    // collinear with them.
    const double o = CBasic2Dpred_Rob::OrientInterval(a, b, c);
    if (o != 0) {
      ASSERT_EQ(Sign(o), ExactOrientSign(a, b, c));
    }
    // The midpoint is the query point here. The triangle is not reordered, but the reference takes
    // the same argument order, so orientation does not matter.
    const double q = CBasic2Dpred_Rob::InCircleInterval(a, b, d, c);
    if (q != 0) {
      ASSERT_EQ(Sign(q), ExactInCircleSign(a, b, d, c));
    }
  }
}

// Whole-number coordinates on both sides of the 2^30 difference limit of the short integer
// evaluation, and exactly cocircular ones, against the digit reference.
TEST(Predicates, WholeNumberCoordinatesAroundTheShortIntegerLimit) {
  std::mt19937_64 rng(31);
  // maxCoord 1e10 covers the largest half-span, 2e9.
  const CBasic2Dpred_Rob robust = Pred(true, 1e10);
  // 1073741823 and 1073741825 are 2^30 − 1 and 2^30 + 1. Since values range over ±span/2,
  // coordinate differences reach about the span.
  for (double span : {600.0, 1073741823.0, 1073741825.0, 4e9}) {
    std::uniform_int_distribution<long long> u(-static_cast<long long>(span / 2),
                                               static_cast<long long>(span / 2));
    for (int i = 0; i < 3000; ++i) {
      CVertex2 p[4];
      // These integers are far below 2^53, so converting them to double is exact.
      for (int k = 0; k < 4; ++k) p[k] = {double(u(rng)), double(u(rng)), k};
      if (i % 2 == 0) {
        // Rectangle corners: cocircular.
        p[1] = {p[2].x, p[0].y, 1};
        p[3] = {p[0].x, p[2].y, 3};
      }
      // The rectangle collapses when x0 == x2 or y0 == y2, and drawn points can also be collinear.
      // Those cases are skipped.
      if (ExactOrientSign(p[0], p[1], p[2]) == 0) continue;
      if (ExactOrientSign(p[0], p[1], p[2]) < 0) std::swap(p[1], p[2]);
      ASSERT_EQ(Sign(robust.InCircle2D(p[0], p[1], p[2], p[3])),
                ExactInCircleSign(p[0], p[1], p[2], p[3]))
          << span << " " << i;
    }
  }
}
