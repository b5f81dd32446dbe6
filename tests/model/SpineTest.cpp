/*
 * Checks the spine and profile builders of channels against values worked out independently.
 * ch_SpineTable fills SPINE samples with x, y, the pipe axis height z and the running length len,
 * returning false on success. ch_MakeCrossSection gives the 53-point channel profile, and
 * ch_BlendRadius interpolates radii.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Spine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Running length recomputed independently from the XY positions.
void ExpectLengthsAreRunningXYDistances(const std::vector<SPINE>& s) {
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].len, 0.0);
  double len = 0.0;
  for (size_t i = 1; i < s.size(); ++i) {
    len += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    EXPECT_NEAR(s[i].len, len, 1e-9 * (1.0 + len)) << "sample " << i;
  }
}

}  // namespace

TEST(SpineTable, DefaultInletRunsRimToOutletWithBezierSamples) {
  std::vector<SPINE> s;
  // With both percentages at 15 and no straight pieces, the table holds 100 intervals of one
  // quadratic Bezier: w = i/100 gives x = w² × 508 and y = (1 − w)² × 508.
  EXPECT_FALSE(ch_SpineTable(508, 90, 254, 101.6, 50.8, false, 15, 15, s));
  ASSERT_EQ(s.size(), 101u);
  EXPECT_NEAR(s.front().x, 0.0, 1e-9);
  EXPECT_NEAR(s.front().y, 508.0, 1e-12);
  EXPECT_EQ(s.back().x, 508.0);
  EXPECT_EQ(s.back().y, 0.0);
  // Every inner sample lies on the quadratic curve (0,508) -> centre -> (508,0).
  for (int i = 1; i <= 99; ++i) {
    const double w = i / 100.0;
    EXPECT_NEAR(s[i].x, w * w * 508.0, 1e-9);
    EXPECT_NEAR(s[i].y, (1 - w) * (1 - w) * 508.0, 1e-9);
  }
  ExpectLengthsAreRunningXYDistances(s);
  // Pipe axis: A - h at the inlet, A at the outlet, linear in running length.
  const double A = 0.5 * 254 - 0.5 * 101.6;
  EXPECT_NEAR(s.front().z, A - 50.8, 1e-12);
  EXPECT_NEAR(s.back().z, A, 1e-12);
  for (const SPINE& p : s) EXPECT_NEAR(p.z, A - 50.8 + 50.8 * p.len / s.back().len, 1e-9);
}

TEST(SpineTable, StraightPipePiecesBracketTheCurve) {
  std::vector<SPINE> s;
  // With straight pieces on, 20 % of radius 500 gives a 100 long run down to (0,400) and 10 %
  // gives a 50 long run from (450,0). The curve between them brings the table to 103 samples.
  ch_SpineTable(500, 90, 254, 101.6, 0, true, 20, 10, s);
  ASSERT_EQ(s.size(), 103u);
  EXPECT_NEAR(s[0].y, 500, 1e-12);
  EXPECT_NEAR(s[1].x, 0, 1e-9);
  EXPECT_NEAR(s[1].y, 400, 1e-12);
  EXPECT_NEAR(s[1].len, 100, 1e-12);
  EXPECT_EQ(s[101].x, 450.0);
  EXPECT_EQ(s[101].y, 0.0);
  EXPECT_EQ(s[102].x, 500.0);
  EXPECT_DOUBLE_EQ(s[102].len - s[101].len, 50.0);
  ExpectLengthsAreRunningXYDistances(s);
  // Bezier from (0,400) to (450,0).
  EXPECT_NEAR(s[51].x, 0.5 * 0.5 * 450, 1e-9);
  EXPECT_NEAR(s[51].y, 0.5 * 0.5 * 400, 1e-9);
}

TEST(SpineTable, FullInletPercentageGivesTwoLinesThroughTheCentre) {
  // The vector starts with one stale sample, and the table replaces it rather than appending.
  std::vector<SPINE> s{{1, 2, 3, 4}};
  // With both percentages at 100 and an angle of 180, the spine is two straight lines through the
  // centre, each 508 long. z falls from 40 to 20 to 0.
  ch_SpineTable(508, 180, 254, 101.6, 40, false, 100, 100, s);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NEAR(s[0].x, -508, 1e-12);
  EXPECT_NEAR(s[0].y, 0, 1e-9);
  EXPECT_EQ(s[0].z, 40.0);
  EXPECT_EQ(s[1].z, 20.0);
  EXPECT_EQ(s[2].z, 0.0);
  EXPECT_EQ(s[1].len, 508.0);
  EXPECT_EQ(s[2].len, 1016.0);
}

TEST(SpineTable, ZeroRadiusGivesCoincidentPointsAtZeroHeight) {
  std::vector<SPINE> s;
  // A zero radius returns true, yet still fills 101 samples, all at the origin with zero height
  // and length.
  EXPECT_TRUE(ch_SpineTable(0, 45, 254, 101.6, 50, false, 15, 15, s));
  ASSERT_EQ(s.size(), 101u);
  for (const SPINE& p : s) {
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(p.len, 0.0);
  }
}

TEST(CrossSection, HasFiftyThreeSymmetricPointsWithTangentWalls) {
  const double r = 50, b = 7, depth = 1016;
  for (double draft : {0.0, 5.0, 30.0, 60.0}) {
    std::vector<CVec2> p;
    // Points 1 to 51 form the arc and points 0 and 52 end the two walls. Each point i mirrors
    // point 52 − i across x = 0.
    ASSERT_FALSE(ch_MakeCrossSection(r, b, draft, depth, p));
    ASSERT_EQ(p.size(), 53u);
    for (size_t i = 0; i < 53; ++i) {
      EXPECT_NEAR(p[i].x, -p[52 - i].x, 1e-9) << draft;
      EXPECT_NEAR(p[i].y, p[52 - i].y, 1e-9) << draft;
    }
    // Arc points on the circle of radius r about (0,-b), the highest one at r - b.
    for (size_t i = 1; i <= 51; ++i) EXPECT_NEAR(std::hypot(p[i].x, p[i].y + b), r, 1e-9);
    EXPECT_NEAR(p[26].x, 0.0, 1e-9);
    EXPECT_NEAR(p[26].y, r - b, 1e-12);
    // Wall: ends depth below the arc top, inclined by the draft angle from the vertical and
    // perpendicular to the radius at its touching point (a tangent).
    EXPECT_NEAR(p[0].y, r - b - depth, 1e-9);
    const CVec2 wall = p[0] - p[1];
    const double incl = std::atan2(wall.x, -wall.y) * 180 / kPi;
    EXPECT_NEAR(incl, draft, 1e-9);
    const CVec2 radius(p[1].x, p[1].y + b);
    // A zero dot product between the wall and the radius at the wall's touching point makes the
    // wall tangent to the arc.
    EXPECT_NEAR(wall.Dot(radius) / wall.Length() / r, 0.0, 1e-12);
  }
}

TEST(CrossSection, ZeroDraftIsAHalfCircleOnVerticalWalls) {
  std::vector<CVec2> p;
  ASSERT_FALSE(ch_MakeCrossSection(10, 2, 0, 40, p));
  EXPECT_EQ(p[0].x, 10.0);
  // With draft 0 the wall drops straight down to 10 − 40 − 2 = −32.
  EXPECT_EQ(p[0].y, 10.0 - 40 - 2);
  EXPECT_EQ(p[1].x, 10.0);
  EXPECT_EQ(p[1].y, -2.0);
  EXPECT_NEAR(p[51].x, -10.0, 1e-12);
  EXPECT_NEAR(p[52].x, -10.0, 1e-12);
}

TEST(CrossSection, SteepOrUndefinedDraftFailsAndLeavesProfile) {
  // Drafts of 90 and above and NaN fail with true. Unlike the spine table, this leaves the output
  // vector untouched.
  for (double draft : {90.0, 120.0, std::nan("")}) {
    std::vector<CVec2> p{{1, 2}};
    EXPECT_TRUE(ch_MakeCrossSection(10, 0, draft, 40, p));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], CVec2(1, 2));
  }
}

TEST(BlendRadius, IsLinear) {
  // The radius moves linearly from 10 to 20 over 4 steps: at step 1 it is 10 + 10 × 1/4 = 12.5.
  EXPECT_DOUBLE_EQ(ch_BlendRadius(10, 20, 1, 4), 12.5);
  EXPECT_DOUBLE_EQ(ch_BlendRadius(10, 20, 0, 4), 10);
  EXPECT_DOUBLE_EQ(ch_BlendRadius(10, 20, 4, 4), 20);
}
