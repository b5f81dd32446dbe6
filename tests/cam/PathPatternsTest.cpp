/*
 * Tests the circle patterns. path_CircleSpiral is an inward spiral at one height.
 * path_CircleStepCut and path_ArcStepCut descend from zTop to zBottom in passes, round a full
 * circle or back and forth along an arc. Each returns false when it builds a path and true on bad
 * input. The chord checks treat the tolerance argument as the largest gap between a segment's
 * midpoint and the circle. CRV_SUBCRV flags the first point, and CRV_MARK flags each spiral
 * revolution or each arc pass end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cam/PathPatterns.h"
#include "core/RecorderFrontEnd.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int CountFlag(const std::vector<DCRV3>& p, uint8_t bit) {
  int n = 0;
  for (const auto& q : p) n += (q.flag & bit) ? 1 : 0;
  return n;
}

double Rho(const DCRV3& p) { return std::hypot(p.x, p.y); }

}  // namespace

TEST(PathSpiral, RevolutionCountFollowsStepOver) {
  struct Case {
    double stepOver;
    int revolutions;
  } cases[] = {{30.0, 3}, {50.0, 2}, {8.382, 11}};
  for (const auto& c : cases) {
    RecorderFrontEnd fe;
    std::vector<DCRV3> path;
    // The revolution count is 100 / stepOver rounded down: 3.33 gives 3, 2 gives 2, 11.93 gives
    // 11.
    ASSERT_FALSE(path_CircleSpiral(100.0, c.stepOver, 7.0, 0.5, path)) << c.stepOver;
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_EQ(CountFlag(path, CRV_MARK), c.revolutions) << c.stepOver;
    EXPECT_EQ(CountFlag(path, CRV_SUBCRV), 1);
    EXPECT_EQ(path.front().flag, CRV_SUBCRV);
    EXPECT_DOUBLE_EQ(path.front().x, 100.0);
    EXPECT_DOUBLE_EQ(path.front().y, 0.0);
    for (const auto& p : path) EXPECT_EQ(p.z, 7.0);
    // Radius falls monotonically by one step per turn; the centre is never reached.
    const double e = 100.0 / c.revolutions;
    for (size_t i = 1; i < path.size(); ++i) EXPECT_LT(Rho(path[i]), Rho(path[i - 1]));
    EXPECT_GT(Rho(path.back()), 0.0);
    EXPECT_LT(Rho(path.back()), e);
  }
}

TEST(PathSpiral, FirstRevolutionPointCountAndChordTolerance) {
  std::vector<DCRV3> path;
  ASSERT_FALSE(path_CircleSpiral(100.0, 30.0, 0.0, 0.5, path));
  // Walks to the first CRV_MARK, which closes the first revolution.
  int first = 0;
  while (!(path[first].flag & CRV_MARK)) ++first;
  EXPECT_EQ(first + 1, 32);
  // Every chord stays within the tolerance of the spiral: the midpoint of each segment lies
  // no further inside than tolerance from the local radius.
  for (size_t i = 1; i < path.size(); ++i) {
    const double mx = (path[i].x + path[i - 1].x) / 2, my = (path[i].y + path[i - 1].y) / 2;
    const double expected = (Rho(path[i]) + Rho(path[i - 1])) / 2;
    EXPECT_LT(expected - std::hypot(mx, my), 0.5 + 1e-9) << i;
  }
}

TEST(PathSpiral, TooFewRevolutionsShowsMessageAndKeepsPath) {
  // A radius-to-step ratio below 2, or a step of zero or less, is refused: 100 / 60 rounds down to
  // 1 revolution.
  for (double stepOver : {60.0, 100.0, 150.0, 0.0, -5.0}) {
    RecorderFrontEnd fe;
    std::vector<DCRV3> path(3, DCRV3{1, 2, 3, 0});
    EXPECT_TRUE(path_CircleSpiral(100.0, stepOver, 0.0, 0.05, path)) << stepOver;
    // The path handed in is left as it was.
    EXPECT_EQ(path.size(), 3u);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "Spiral path: Step across too big for this area");
  }
}

TEST(PathStepCut, HelixDescendsOneStepPerTurnAndEndsFlat) {
  std::vector<DCRV3> path;
  ASSERT_FALSE(path_CircleStepCut(200.0, 30.0, 0.0, 100.0, 0.1, path));
  // Points per pass: a full turn divided by the widest chord angle within tolerance 0.1 at radius
  // 200, plus one for the closing point, rounded up.
  const double m = 2.0 * kPi / (2.0 * std::acos((200.0 - 0.1) / 200.0)) + 1.0;
  const size_t perPass = static_cast<size_t>(std::ceil(m));
  // The height of 100 splits into ceil(100 / 30) = 4 equal steps of 25, giving passes at 100, 75,
  // 50 and 25 and a fifth, flat pass at 0.
  ASSERT_EQ(path.size(), 5 * perPass);
  EXPECT_EQ(path.front().flag, CRV_SUBCRV);
  EXPECT_EQ(CountFlag(path, CRV_SUBCRV), 1);
  EXPECT_EQ(CountFlag(path, CRV_MARK), 0);
  for (int p = 0; p < 5; ++p) {
    EXPECT_NEAR(path[p * perPass].z, std::max(0.0, 100.0 - 25.0 * p), 1e-9) << p;
    EXPECT_NEAR(path[p * perPass].x, 200.0, 1e-9);
  }
  // The final pass stays at the bottom throughout.
  for (size_t i = 4 * perPass; i < path.size(); ++i) EXPECT_EQ(path[i].z, 0.0);
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_LE(path[i].z, path[i - 1].z);
    EXPECT_NEAR(Rho(path[i]), 200.0, 1e-9);
    const double mid = std::hypot((path[i].x + path[i - 1].x) / 2, (path[i].y + path[i - 1].y) / 2);
    // The midpoint of each chord lies no more than the tolerance inside the circle.
    EXPECT_LE(200.0 - mid, 0.1 + 1e-9);
  }
}

TEST(PathStepCut, NonPositiveStepOrHeightFails) {
  struct Case {
    double stepDown, zBottom, zTop;
  } cases[] = {{0.0, 0, 100}, {-1.0, 0, 100}, {10.0, 50, 50}, {10.0, 60, 50}};
  // Covers a zero or negative step down and a top at or below the bottom.
  for (const auto& c : cases) {
    std::vector<DCRV3> path(2, DCRV3{1, 1, 1, 0});
    EXPECT_TRUE(path_CircleStepCut(100.0, c.stepDown, c.zBottom, c.zTop, 0.1, path));
    // Bad arguments leave the path untouched in both functions.
    EXPECT_EQ(path.size(), 2u);
    EXPECT_TRUE(path_ArcStepCut(100.0, 0.0, 1.0, c.stepDown, c.zBottom, c.zTop, 0.1, path));
    EXPECT_EQ(path.size(), 2u);
  }
}

TEST(PathArcStepCut, PassesAlternateWithMarkedEnds) {
  std::vector<DCRV3> path;
  const double a0 = 0.2, a1 = 0.7;
  // A height of 50 at a step of 25 gives two steps, so three passes at 60, 35 and 10.
  ASSERT_FALSE(path_ArcStepCut(300.0, a0, a1, 25.0, 10.0, 60.0, 0.1, path));
  const size_t m =
      static_cast<size_t>(std::ceil((a1 - a0) / (2.0 * std::acos((300.0 - 0.1) / 300.0)) + 1.0));
  ASSERT_EQ(path.size(), 3 * m);  // L = 2: three passes
  const double zs[] = {60.0, 35.0, 10.0};
  for (size_t p = 0; p < 3; ++p) {
    const DCRV3& first = path[p * m];
    const DCRV3& last = path[p * m + m - 1];
    const double startA = std::atan2(first.y, first.x), endA = std::atan2(last.y, last.x);
    EXPECT_NEAR(startA, p % 2 == 0 ? a0 : a1, 1e-12) << p;
    EXPECT_NEAR(endA, p % 2 == 0 ? a1 : a0, 1e-12) << p;
    // Every pass end carries CRV_MARK; the first pass starts with CRV_SUBCRV instead.
    EXPECT_TRUE(first.flag & CRV_MARK || p == 0);
    EXPECT_TRUE(last.flag & CRV_MARK);
    for (size_t i = 0; i < m; ++i) {
      EXPECT_DOUBLE_EQ(path[p * m + i].z, zs[p]);
      if (i != 0 && i != m - 1) {
        EXPECT_EQ(path[p * m + i].flag, 0);
      }
    }
  }
  EXPECT_EQ(path.front().flag, CRV_SUBCRV);
  for (size_t i = 1; i < path.size(); ++i) {
    // A pass starts at the same angle as the previous pass ended, only lower, so that move is not
    // a chord.
    if (i % m == 0) continue;
    const double mid = std::hypot((path[i].x + path[i - 1].x) / 2, (path[i].y + path[i - 1].y) / 2);
    EXPECT_LE(300.0 - mid, 0.1 + 1e-9);
  }
}

TEST(PathArcStepCut, EmptyOrReversedArcGivesEmptyPathAndFailure) {
  for (double end : {0.5, 0.4}) {
    std::vector<DCRV3> path(4, DCRV3{});
    // Unlike the step-down checks, an arc whose end is at or before its start clears the path.
    EXPECT_TRUE(path_ArcStepCut(300.0, 0.5, end, 25.0, 0.0, 50.0, 0.1, path));
    EXPECT_TRUE(path.empty());
  }
}
