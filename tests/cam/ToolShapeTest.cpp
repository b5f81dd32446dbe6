/*
 * Tests for the tool profile builders, each of which returns a TOOLDEF of radius and height points
 * running from the tip outward. The fixture brackets every test with tdef_Init and tdef_Term, and
 * the last test shows that builders give a count of 0 once the store is released. The checks cover
 * several properties: profiles that never turn back, points lying on the intended arcs, chord
 * sagitta within the tolerance, rejected arguments yielding an empty profile, and the store's
 * largest subdivision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cam/ToolDef.h"

namespace {

class ToolShape : public ::testing::Test {
 protected:
  void SetUp() override { tdef_Init(); }
  void TearDown() override { tdef_Term(); }
};

// Every profile starts at the tip and never turns back inward or downward.
void ExpectMonotone(const TOOLDEF& t) {
  ASSERT_GT(t.count, 0);
  EXPECT_EQ(t.radius[0], 0.0);
  EXPECT_EQ(t.height[0], 0.0);
  for (int i = 1; i < t.count; ++i) {
    EXPECT_GE(t.radius[i], t.radius[i - 1]) << i;
    EXPECT_GE(t.height[i], t.height[i - 1]) << i;
  }
}

// Largest distance of a chord midpoint from the circle of radius rho about (offset, rho).
double WorstSagitta(const TOOLDEF& t, int from, int to, double offset, double rho) {
  double worst = 0.0;
  for (int i = from; i < to; ++i) {
    // For the chord from i to i+1, rho minus the midpoint's distance from the centre (offset, rho)
    // is how far the chord sags inside the arc. For a 12.7 ball with 9 equal chords of 10 degrees
    // each, this is 12.7 * (1 - cos 5°), about 0.048.
    const double mr = 0.5 * (t.radius[i] + t.radius[i + 1]) - offset;
    const double mh = 0.5 * (t.height[i] + t.height[i + 1]) - rho;
    worst = std::max(worst, rho - std::sqrt(mr * mr + mh * mh));
  }
  return worst;
}

TEST_F(ToolShape, BallEndOfHalfInchHasTenPointsOnTheQuarterCircle) {
  TOOLDEF t = tdef_BallEnd(12.7, 0.0, 0.05);
  // Ten points means nine chords: ceil((pi/2) / (2 * acos(1 - 0.05/12.7))) works out to
  // ceil(8.85), which is 9.
  ASSERT_EQ(t.count, 10);
  ExpectMonotone(t);
  EXPECT_DOUBLE_EQ(t.radius[9], 12.7);
  EXPECT_DOUBLE_EQ(t.height[9], 12.7);
  for (int i = 0; i < t.count; ++i) {
    const double d = std::hypot(t.radius[i], t.height[i] - 12.7);
    EXPECT_NEAR(d, 12.7, 1e-9) << i;
  }
  const double sag = WorstSagitta(t, 0, t.count - 1, 0.0, 12.7);
  EXPECT_LE(sag, 0.05);
  // A positive sagitta shows the points are chord ends, not a finer sampling that merely happens
  // to pass.
  EXPECT_GT(sag, 0.0);
}

TEST_F(ToolShape, BullNoseHasFlatBottomThenCornerArc) {
  TOOLDEF t = tdef_BullNose(5.0, 1.0, 0.0, 0.05);
  ASSERT_EQ(t.count, 5);
  ExpectMonotone(t);
  // The flat bottom runs to 5 - 1 = 4, where a corner arc of radius 1 centred at (4, 1) starts.
  // The tolerance 0.05 asks for ceil(1.57 / 0.635) = 3 chords, which gives 5 points counting the
  // tip.
  EXPECT_DOUBLE_EQ(t.radius[1], 4.0);
  EXPECT_DOUBLE_EQ(t.height[1], 0.0);
  EXPECT_DOUBLE_EQ(t.radius[4], 5.0);
  EXPECT_DOUBLE_EQ(t.height[4], 1.0);
  for (int i = 1; i < t.count; ++i)
    EXPECT_NEAR(std::hypot(t.radius[i] - 4.0, t.height[i] - 1.0), 1.0, 1e-12);
}

TEST_F(ToolShape, MaterialLeftGrowsTheProfile) {
  TOOLDEF t = tdef_BallEnd(5.0, 0.5, 0.05);
  ASSERT_GT(t.count, 0);
  EXPECT_DOUBLE_EQ(t.radius[t.count - 1], 5.5);
  EXPECT_DOUBLE_EQ(t.height[t.count - 1], 5.5);
  TOOLDEF f = tdef_FlatEnd(5.0, 1.0);
  ASSERT_EQ(f.count, 2);
  // With 1.0 of material left, the flat end is expected to grow by sqrt(2) rather than by 1.0.
  EXPECT_DOUBLE_EQ(f.radius[1], 5.0 + std::sqrt(2.0));
  EXPECT_EQ(f.height[1], 0.0);
}

struct Rejected {
  const char* what;
  TOOLDEF (*build)();
};

TEST_F(ToolShape, RejectedArgumentsGiveNoProfile) {
  const Rejected cases[] = {
      {"flat end eaten by stock", [] { return tdef_FlatEnd(5.0, -4.0); }},
      {"zero flat end", [] { return tdef_FlatEnd(0.0, 0.0); }},
      {"ball below one chord", [] { return tdef_BallEnd(0.17, 0.0, 0.05); }},
      {"tolerance over the diameter", [] { return tdef_BallEnd(1.0, 0.0, 2.5); }},
      {"too fine", [] { return tdef_BallEnd(100.0, 0.0, 1e-7); }},
      {"bull nose without corner", [] { return tdef_BullNose(5.0, -1.0, 0.0, 0.05); }},
      {"taper narrows upward", [] { return tdef_ConicFlatEnd(5.0, 3.0, 10.0, 0.0); }},
      {"taper without height", [] { return tdef_ConicFlatEnd(1.0, 3.0, 0.0, 0.0); }},
      {"tapered ball without height", [] { return tdef_ConicBallEnd(2.0, 5.0, 0.0, 0.0, 0.05); }},
      {"tapered ball eaten by stock", [] { return tdef_ConicBallEnd(2.0, 5.0, 8.0, -3.0, 0.05); }},
  };
  for (const Rejected& c : cases) {
    // Building a valid profile first ensures a rejected call reports count 0 instead of returning
    // the previous points.
    tdef_BallEnd(5.0, 0.0, 0.05);  // a valid profile before must not leak through
    EXPECT_EQ(c.build().count, 0) << c.what;
  }
}

TEST_F(ToolShape, SmallestBallThatSubdivides) {
  // Together with the rejected radius 0.17, this pins the smallest ball that builds between 0.17
  // and 0.171.
  TOOLDEF t = tdef_BallEnd(0.171, 0.0, 0.05);
  EXPECT_EQ(t.count, 3);
}

TEST_F(ToolShape, LargestSubdivisionFitsTheStore) {
  // Find a radius whose quarter circle needs exactly 1000 chords: the store must hold 1002.
  const double tol = 0.001;
  double lo = 1.0, hi = 1e6;
  // Bisection keeps lo as a radius needing at most 1000 chords and hi as one needing more. After
  // 200 halvings they sit at the boundary.
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    const double n = std::ceil((M_PI / 2.0) / (2.0 * std::acos(1.0 - tol / mid)));
    if (n <= 1000)
      lo = mid;
    else
      hi = mid;
  }
  // The tip plus 1001 arc points gives 1002; the ball at the same radius has no separate tip
  // point, so it gives 1001.
  TOOLDEF bull = tdef_BullNose(lo + 1.0, lo, 0.0, tol);
  ASSERT_EQ(bull.count, 1002);
  ExpectMonotone(bull);
  EXPECT_DOUBLE_EQ(bull.radius[1001], lo + 1.0);
  TOOLDEF ball = tdef_BallEnd(lo, 0.0, tol);
  EXPECT_EQ(ball.count, 1001);
  // Just past the boundary the arc needs 1001 chords, which the store cannot hold.
  EXPECT_EQ(tdef_BallEnd(hi, 0.0, tol).count, 0);
}

TEST_F(ToolShape, ConicFlatEndIsThreePoints) {
  TOOLDEF t = tdef_ConicFlatEnd(1.0, 4.0, 6.0, 0.5);
  ASSERT_EQ(t.count, 3);
  EXPECT_DOUBLE_EQ(t.radius[1], 1.5);
  EXPECT_DOUBLE_EQ(t.height[1], 0.0);
  EXPECT_DOUBLE_EQ(t.radius[2], 4.5);
  EXPECT_DOUBLE_EQ(t.height[2], 6.0);
}

TEST_F(ToolShape, ConicBallEndConeIsTangentToTheBall) {
  const double rho = 2.0, b = 5.0, H = 8.0;
  TOOLDEF t = tdef_ConicBallEnd(rho, b, H, 0.0, 0.05);
  ASSERT_GT(t.count, 3);
  ExpectMonotone(t);
  const int n = t.count;
  EXPECT_DOUBLE_EQ(t.radius[n - 1], b);
  EXPECT_DOUBLE_EQ(t.height[n - 1], H);
  // Tangent point on the ball, and the cone through it perpendicular to the radius there.
  const double tr = t.radius[n - 2], th = t.height[n - 2];
  EXPECT_NEAR(std::hypot(tr, th - rho), rho, 1e-9);
  // This dot product of the tangent point's radius with the cone direction must be zero for the
  // cone to touch the ball tangentially.
  const double cone = (b - tr) * tr + (H - th) * (th - rho);
  EXPECT_NEAR(cone, 0.0, 1e-9);
  for (int i = 1; i < n - 1; ++i)
    EXPECT_NEAR(std::hypot(t.radius[i], t.height[i] - rho), rho, 1e-9);
  EXPECT_LE(WorstSagitta(t, 0, n - 2, 0.0, rho), 0.05);
}

TEST_F(ToolShape, TermReleasesTheStore) {
  tdef_Term();
  // After tdef_Term releases the store, builders return an empty profile until tdef_Init runs
  // again.
  EXPECT_EQ(tdef_BallEnd(5.0, 0.0, 0.05).count, 0);
  tdef_Init();
  EXPECT_GT(tdef_BallEnd(5.0, 0.0, 0.05).count, 0);
}

}  // namespace
