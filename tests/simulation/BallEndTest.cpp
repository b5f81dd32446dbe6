#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "simulation/Simulation.h"

namespace {

DCRV3 Pt(double x, double y, double z, uint8_t flag = 0) { return DCRV3{x, y, z, flag}; }

// Independent reference: the lowest point of the swept ball above (cx, cy) is the minimum
// over t of centre height minus the half chord, g(t) = z(t) + R - sqrt(R^2 - d(t)^2). g is
// convex where the ball reaches the line (d <= R), so a golden-section search finds it.
bool SweptReference(double cx, double cy, const DCRV3& a, const DCRV3& b, double R, double& h) {
  const double ux = b.x - a.x, uy = b.y - a.y, dz = b.z - a.z;
  const double px = cx - a.x, py = cy - a.y;
  const double H2 = ux * ux + uy * uy;
  double lo = 0.0, hi = 1.0;
  if (H2 == 0.0) {
    if (px * px + py * py > R * R) return false;
  } else {
    const double dot = px * ux + py * uy;
    const double disc = dot * dot - H2 * (px * px + py * py - R * R);
    if (disc < 0) return false;
    lo = std::max(0.0, (dot - std::sqrt(disc)) / H2);
    hi = std::min(1.0, (dot + std::sqrt(disc)) / H2);
    if (lo > hi) return false;
  }
  auto g = [&](double t) {
    const double ex = px - t * ux, ey = py - t * uy;
    return a.z + t * dz + R - std::sqrt(std::max(0.0, R * R - ex * ex - ey * ey));
  };
  const double phi = (std::sqrt(5.0) - 1.0) / 2.0;
  double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo);
  double f1 = g(x1), f2 = g(x2);
  for (int it = 0; it < 200 && hi - lo > 1e-15; ++it) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - phi * (hi - lo);
      f1 = g(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + phi * (hi - lo);
      f2 = g(x2);
    }
  }
  h = std::min({f1, f2, g(lo), g(hi)});
  return true;
}

TEST(BallEnd, MatchesSweptBallOnRandomSegments) {
  std::mt19937_64 rng(20261212);
  std::uniform_real_distribution<double> coord(-30.0, 30.0), height(-5.0, 40.0), radius(0.5, 12.0),
      unit(0.0, 1.0);
  const double kHigh = 5000.0;
  int reached = 0, cylinderPart = 0, checked = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    const double R = radius(rng);
    DCRV3 a = Pt(coord(rng), coord(rng), height(rng));
    DCRV3 b = Pt(coord(rng), coord(rng), height(rng));
    const int kind = trial % 5;
    if (kind == 1) b.z = a.z;             // level move
    if (kind == 2) b.x = a.x, b.y = a.y;  // plunge or retract
    if (kind == 3) b = Pt(a.x + (unit(rng) - 0.5) * 0.01, a.y, a.z - 30 * unit(rng));  // steep
    // Cells near the segment, most of them within reach.
    const double t = unit(rng) * 1.4 - 0.2;
    const double cx = a.x + t * (b.x - a.x) + (unit(rng) - 0.5) * 2.4 * R;
    const double cy = a.y + t * (b.y - a.y) + (unit(rng) - 0.5) * 2.4 * R;
    double hRef = 0.0, h = 0.0;
    const bool refReach = SweptReference(cx, cy, a, b, R, hRef);
    const bool lowered = vmill_SweptHeight(cx, cy, kHigh, a, b, R, h);
    ++checked;
    if (!refReach) {
      EXPECT_FALSE(lowered) << "trial " << trial;
      continue;
    }
    ++reached;
    ASSERT_TRUE(lowered) << "trial " << trial << " ref " << hRef;
    // Never below the swept volume, and equal to it.
    ASSERT_NEAR(h, hRef, 1e-9) << "trial " << trial << " R " << R;
    ASSERT_GE(h, hRef - 1e-9);
    if (h < std::min(a.z, b.z) + R - 1e-6 && h > std::min(a.z, b.z)) ++cylinderPart;
    // A cell already at or below the swept volume keeps its height.
    double h2 = 0.0;
    EXPECT_FALSE(vmill_SweptHeight(cx, cy, hRef - 1e-6, a, b, R, h2));
  }
  // The sample must really exercise the surface, not only the misses.
  EXPECT_GT(reached, checked / 2);
  EXPECT_GT(cylinderPart, checked / 10);
}

TEST(BallEnd, PlungeLowersToBallAroundLowerEnd) {
  const double R = 5.0;
  const DCRV3 top = Pt(0, 0, 20), bottom = Pt(0, 0, 2);
  struct Case {
    double cx, cy;
    bool reached;
    double h;
  } cases[] = {
      {0, 0, true, 2.0},              // under the axis: the tip
      {3, 4, true, 2.0 + 5.0},        // exactly R away: the ball's equator
      {3, 0, true, 2.0 + 5.0 - 4.0},  // sqrt(25 - 9) = 4
      {3.0001, 4, false, 0},          // outside the ball
  };
  for (const Case& c : cases) {
    for (int order = 0; order < 2; ++order) {  // down and up give the same cut
      double h = 0.0;
      const bool got = order ? vmill_SweptHeight(c.cx, c.cy, 5000, top, bottom, R, h)
                             : vmill_SweptHeight(c.cx, c.cy, 5000, bottom, top, R, h);
      EXPECT_EQ(got, c.reached) << c.cx << "," << c.cy;
      if (got && c.reached) {
        EXPECT_DOUBLE_EQ(h, c.h);
      }
    }
  }
}

TEST(BallEnd, TangentCellCountsOnlyBetweenEndHeights) {
  // Horizontal distance of the cell from the segment's line exactly R: discriminant 0.
  const double R = 2.0;
  double h = 0.0;
  // Rising: the touching height 12 lies between 0 and 20.
  ASSERT_TRUE(vmill_SweptHeight(5, 2, 5000, Pt(0, 0, 0), Pt(10, 0, 20), R, h));
  EXPECT_DOUBLE_EQ(h, 12.0);
  ASSERT_TRUE(vmill_SweptHeight(5, -2, 5000, Pt(0, 0, 0), Pt(10, 0, 5), R, h));
  EXPECT_DOUBLE_EQ(h, 4.5);
  // Tangent to the line's extension far beyond the segment: out of reach.
  EXPECT_FALSE(vmill_SweptHeight(-40, 2, 5000, Pt(0, 0, 0), Pt(10, 0, 20), R, h));
  EXPECT_FALSE(vmill_SweptHeight(50, 2, 5000, Pt(0, 0, 0), Pt(10, 0, 20), R, h));
  // Here the touching height (13.03125) even lies between the end heights, 40 mm before a.
  EXPECT_FALSE(vmill_SweptHeight(9, -30, 5000, Pt(12, 10, 13), Pt(12, 12, 13.1484375), 3.0, h));
  // Level and falling segments: the touching height is not between the end heights.
  EXPECT_FALSE(vmill_SweptHeight(5, 2, 5000, Pt(0, 0, 0), Pt(10, 0, 0), R, h));
  EXPECT_FALSE(vmill_SweptHeight(5, 2, 5000, Pt(0, 0, 5), Pt(10, 0, 0), R, h));
}

TEST(BallEnd, BothEndsAboveCellChangeNothing) {
  double h = 0.0;
  EXPECT_FALSE(vmill_SweptHeight(0, 0, 10.0, Pt(0, 0, 10), Pt(1, 0, 12), 3.0, h));
  EXPECT_TRUE(vmill_SweptHeight(0, 0, 10.0, Pt(0, 0, 9.999), Pt(1, 0, 12), 3.0, h));
}

class Rawstock : public ::testing::Test {
 protected:
  void TearDown() override { simu_NewRawstock(0, 0, 0); }
};

TEST_F(Rawstock, GridOverTheDisc) {
  const double r = 20.0, s = 5.0;
  simu_NewRawstock(r, s, SIMU_START_HEIGHT);
  // Brute force count of grid points inside the disc, rows without cells not stored.
  int expectedCells = 0, expectedRows = 0;
  for (int j = 0; j * s <= 2 * r; ++j) {
    int inRow = 0;
    for (int i = 0; i * s <= 2 * r; ++i) {
      const double x = -r + i * s, y = -r + j * s;
      if (x * x + y * y <= r * r) ++inRow;
    }
    expectedCells += inRow;
    expectedRows += inRow > 0;
  }
  ASSERT_EQ(simu_RowCount(), expectedRows);
  int cells = 0;
  double lastY = -1e9;
  for (int j = 0; j < simu_RowCount(); ++j) {
    double lastX = -1e9;
    const double y = simu_Cell(j, 0).y;
    EXPECT_GT(y, lastY);
    lastY = y;
    for (int k = 0; k < simu_CellCount(j); ++k) {
      const DCRV3 c = simu_Cell(j, k);
      EXPECT_EQ(c.y, y);
      EXPECT_GT(c.x, lastX);
      lastX = c.x;
      EXPECT_LE(c.x * c.x + c.y * c.y, r * r);
      EXPECT_EQ(c.z, SIMU_START_HEIGHT);
      EXPECT_EQ(c.flag, 0);
      ++cells;
    }
  }
  EXPECT_EQ(cells, expectedCells);
  // Single rows at the poles: (0, -20) and (0, 20).
  EXPECT_EQ(simu_CellCount(0), 1);
  EXPECT_EQ(simu_Cell(0, 0).x, 0.0);
}

TEST_F(Rawstock, BadStepOrRadiusOnlyDiscards) {
  simu_NewRawstock(10, 2, 1);
  ASSERT_GT(simu_RowCount(), 0);
  simu_NewRawstock(10, 0, 1);
  EXPECT_EQ(simu_RowCount(), 0);
  simu_NewRawstock(10, 2, 1);
  simu_NewRawstock(-1, 2, 1);
  EXPECT_EQ(simu_RowCount(), 0);
  simu_NewRawstock(0, 2, 1);  // a disc of radius 0 is one cell
  EXPECT_EQ(simu_RowCount(), 1);
}

TEST_F(Rawstock, BallEndLowersTheCellAndNeverRaisesIt) {
  simu_NewRawstock(10, 1, 100);
  simu_InitTool(3.0, "t");
  // Find the cell at the origin.
  int row = -1, cell = -1;
  for (int j = 0; j < simu_RowCount(); ++j)
    for (int k = 0; k < simu_CellCount(j); ++k)
      if (simu_Cell(j, k).x == 0 && simu_Cell(j, k).y == 0) {
        row = j;
        cell = k;
      }
  ASSERT_GE(row, 0);
  EXPECT_TRUE(vmill_BallEnd(row, cell, Pt(-5, 0, 50), Pt(5, 0, 50)));
  EXPECT_DOUBLE_EQ(simu_Cell(row, cell).z, 50.0);
  EXPECT_FALSE(vmill_BallEnd(row, cell, Pt(-5, 0, 60), Pt(5, 0, 60)));  // higher pass
  EXPECT_DOUBLE_EQ(simu_Cell(row, cell).z, 50.0);
  EXPECT_FALSE(vmill_BallEnd(row, cell, Pt(-5, 0, 50), Pt(5, 0, 50)));  // same pass again
  EXPECT_TRUE(vmill_BallEnd(row, cell, Pt(0, 0, 40), Pt(0, 0, 40)));    // a single point
  EXPECT_DOUBLE_EQ(simu_Cell(row, cell).z, 40.0);
}

}  // namespace
