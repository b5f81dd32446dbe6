/*
 * Checks KappaPath, which thins a point path in place, against a plain length rule and against
 * cases of curvature, flags, chunking and very short input. Each test keeps a copy of the input
 * and runs the reduction. KeptIndices then confirms that the survivors are unchanged input points
 * in their original order and gives their indices for comparison with the expected set. False is
 * the normal return; only paths of fewer than four points give true. The third argument decides,
 * as the recorder shows, whether progress is reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cam/Kappa.h"
#include "core/RecorderFrontEnd.h"

namespace {

// Straight line at height 3 whose y climbs half as fast as x, so each segment is step times
// sqrt(1.25) long, with all flags clear.
std::vector<DCRV3> Line(int n, double step) {
  std::vector<DCRV3> p;
  for (int i = 0; i < n; ++i) p.push_back({i * step, 0.5 * i * step, 3.0, 0});
  return p;
}

// Points spaced step apart along the arc, so the angle grows by step / r: 0.02 rad per point for r
// = 1 and step 0.02.
std::vector<DCRV3> Circle(double r, double step, int n) {
  std::vector<DCRV3> p;
  for (int i = 0; i < n; ++i) {
    const double a = i * step / r;
    p.push_back({r * std::cos(a), r * std::sin(a), 0.0, 0});
  }
  return p;
}

// Sums the polyline afresh on every call, so LengthRule's cost grows with the square of the path
// length, acceptable for a few thousand points.
double Arc(const std::vector<DCRV3>& p, int i) {
  double s = 0;
  for (int k = 1; k <= i; ++k)
    s += std::sqrt((p[k].x - p[k - 1].x) * (p[k].x - p[k - 1].x) +
                   (p[k].y - p[k - 1].y) * (p[k].y - p[k - 1].y) +
                   (p[k].z - p[k - 1].z) * (p[k].z - p[k - 1].z));
  return s;
}

// Indices of the points that a pure length rule keeps (first, last and each point at which
// the length since the last kept one first exceeds maxLength).
std::vector<int> LengthRule(const std::vector<DCRV3>& p, double maxLength) {
  // Worked case: Line(4000, 0.37) has segments of about 0.414, so with maxLength 2 the arc first
  // exceeds 2 at i = 5 (2.07) and again at i = 10, keeping every fifth point.
  std::vector<int> keep = {0};
  double last = 0;
  for (int i = 1; i + 1 < static_cast<int>(p.size()); ++i) {
    const double s = Arc(p, i);
    if (s - last > maxLength) {
      keep.push_back(i);
      last = s;
    }
  }
  keep.push_back(static_cast<int>(p.size()) - 1);
  return keep;
}

// Walks both paths once, matching each surviving point to the next input point equal in x, y, z
// and flag; a kept point that was moved or reordered stops the match short, and the expectation
// reports it.
std::vector<int> KeptIndices(const std::vector<DCRV3>& before, const std::vector<DCRV3>& after) {
  std::vector<int> idx;
  size_t j = 0;
  for (size_t i = 0; i < before.size() && j < after.size(); ++i)
    if (before[i].x == after[j].x && before[i].y == after[j].y && before[i].z == after[j].z &&
        before[i].flag == after[j].flag) {
      idx.push_back(static_cast<int>(i));
      ++j;
    }
  EXPECT_EQ(j, after.size()) << "kept points must be unchanged and in order";
  return idx;
}

TEST(KappaPath, StraightPathKeepsOnlyWhatTheLengthRuleAsks) {
  // Far from the origin too: the fit must not lose its precision along a long path.
  std::vector<DCRV3> p = Line(4000, 0.37);
  const std::vector<DCRV3> before = p;
  KAPPA k{0.1, 2.0, 2.0};
  EXPECT_FALSE(KappaPath(p, &k, 0));
  EXPECT_EQ(KeptIndices(before, p), LengthRule(before, 2.0));
}

TEST(KappaPath, GentleCircleFollowsTheLengthRule) {
  std::vector<DCRV3> p = Circle(10.0, 0.1, 600);
  const std::vector<DCRV3> before = p;
  KAPPA k{0.5, 2.0, 2.0};
  EXPECT_FALSE(KappaPath(p, &k, 0));
  EXPECT_EQ(KeptIndices(before, p), LengthRule(before, 2.0));
}

TEST(KappaPath, TightBendKeepsPointsByCurvature) {
  // Radius 1: the curvature term 0.1 is reached every 0.1 mm, long before the length rule.
  std::vector<DCRV3> p = Circle(1.0, 0.02, 300);
  const std::vector<DCRV3> before = p;
  // The length limit of 2.0 is never reached between curvature points; 300 samples cover 6 rad of
  // turning, so about 60 points are kept, hence the bounds 45 and 70.
  KAPPA k{0.1, 2.0, 0.3};
  EXPECT_FALSE(KappaPath(p, &k, 0));
  const std::vector<int> kept = KeptIndices(before, p);
  // About one point per 0.1 rad of turning (every 5 to 6 samples).
  EXPECT_GT(kept.size(), 45u);
  EXPECT_LT(kept.size(), 70u);
  for (size_t i = 1; i + 1 < kept.size(); ++i) EXPECT_LE(kept[i] - kept[i - 1], 7);
}

TEST(KappaPath, FlaggedPointsAndSubcurveEndsSurvive) {
  std::vector<DCRV3> p = Line(300, 0.1);
  p[50].flag = CRV_MARK;
  p[120].flag = CRV_SUBCRV;
  p[121].flag = CRV_SUBCRV;
  p[200].flag = CRV_MARK | CRV_SUBCRV;
  const std::vector<DCRV3> before = p;
  // A length limit of 1000 never triggers on this 29.9 long line, so only the ends and the flags
  // decide what stays.
  KAPPA k{0.1, 1000.0, 2.0};
  EXPECT_FALSE(KappaPath(p, &k, 0));
  // Each CRV_SUBCRV point also keeps the point before it (119 and 199). Point 121 needs no extra
  // point because 120 is already kept, and the plain CRV_MARK at 50 keeps only itself.
  EXPECT_EQ(KeptIndices(before, p), (std::vector<int>{0, 50, 119, 120, 121, 199, 200, 299}));
}

TEST(KappaPath, ChunksOfFiveThousandAreReducedApart) {
  std::vector<DCRV3> p = Line(5001, 0.1);
  const std::vector<DCRV3> before = p;
  // A length limit of 1e9 on a straight line keeps nothing but the ends of each chunk, so the kept
  // set shows where the 5001 points were split.
  KAPPA k{0.1, 1e9, 2.0};
  RecorderFrontEnd rec;
  // Passing 1 makes the reduction report to the recorder: one status text, hidden again at the
  // end, with 10000 as the last position.
  EXPECT_FALSE(KappaPath(p, &k, 1));
  EXPECT_EQ(KeptIndices(before, p), (std::vector<int>{0, 4999, 5000}));
  ASSERT_EQ(rec.statusTexts, (std::vector<std::string>{"Reducing data..."}));
  EXPECT_FALSE(rec.statusVisible);
  ASSERT_FALSE(rec.statusPositions.empty());
  EXPECT_EQ(rec.statusPositions.back(), 10000);
}

TEST(KappaPath, ShortPathsComeBackUnchanged) {
  KAPPA k{0.1, 0.01, 2.0};
  for (int n = 0; n <= 6; ++n) {
    std::vector<DCRV3> p = Line(n, 1.0);
    const std::vector<DCRV3> before = p;
    // A length limit of 0.01 against segments of 1.0 keeps every point, so paths of four to six
    // points come back whole with a false return.
    EXPECT_EQ(KappaPath(p, &k, 0), n < 4) << n;
    EXPECT_EQ(p.size(), before.size()) << n;
  }
  RecorderFrontEnd rec;
  std::vector<DCRV3> p = Line(10, 1.0);
  // Called with 0, the reduction posts no status text even with a recorder in place.
  KappaPath(p, &k, 0);
  EXPECT_TRUE(rec.statusTexts.empty());
}

TEST(KappaPath, ArrayFormReturnsTheKeptCountAtTheFront) {
  std::vector<DCRV3> p = Line(100, 0.5);
  const std::vector<DCRV3> before = p;
  KAPPA k{0.1, 5.0, 2.0};
  // The pointer form moves the survivors to the front of the array and returns their count; the
  // tail beyond n is not inspected.
  const int n = KappaPath(p.data(), static_cast<int>(p.size()), &k, 0);
  std::vector<DCRV3> kept(p.begin(), p.begin() + n);
  EXPECT_EQ(KeptIndices(before, kept), LengthRule(before, 5.0));
}

}  // namespace
