/*
 * Exercises the polyline helpers: the sub-curve start table from div_Subcrv, in-place thinning by
 * div_RemovePointsOnLine, the 2D segment test div_LinesIntersect2, and the thinners div_Thin (by
 * distance) and div_ThinTo (by point budget). Fixed tables pin exact outputs, while seeded random
 * paths check properties instead: the result is an ordered subsequence of the input, flagged
 * points and sub-curve ends stay, and every dropped point lies near the kept polyline. Same and
 * DistToSegment are the shared measures; Same demands bit-equal coordinates and flag, so kept
 * points must come through unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/Polyline.h"

namespace {
// The flag defaults to 0, so a plain call gives an unflagged point.
DCRV3 P(double x, double y, double z, uint8_t flag = 0) { return DCRV3{x, y, z, flag}; }

// Distance from p to the closed segment ab: p is projected onto the line, and t is clamped to
// [0,1] so points beyond an end measure to that end. Example: p=(1,1,0), a=(0,0,0), b=(2,0,0)
// gives d=(2,0,0), len2=4, t=2/4=0.5, foot (1,0,0), distance 1.
double DistToSegment(const DCRV3& p, const DCRV3& a, const DCRV3& b) {
  const CVec3 A(a.x, a.y, a.z), B(b.x, b.y, b.z), Q(p.x, p.y, p.z);
  const CVec3 d = B - A;
  const double len2 = d.Dot(d);
  // A zero-length segment gives t=0, which turns the result into the distance from p to a; the
  // single-point check in the random test relies on this.
  double t = len2 > 0 ? (Q - A).Dot(d) / len2 : 0.0;
  t = std::max(0.0, std::min(1.0, t));
  return (A + d * t - Q).Length();
}

// Exact comparison, flag included; it is used to find kept points back in the input.
bool Same(const DCRV3& a, const DCRV3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.flag == b.flag;
}
}  // namespace

// div_Subcrv returns a new[] array of n+1 entries: the start index of each of the n sub-curves,
// then the path size. The caller frees it with delete[].
TEST(Polyline, SubcrvIndexTable) {
  std::vector<DCRV3> path(10, P(0, 0, 0));
  path[0].flag = CRV_SUBCRV;
  path[4].flag = CRV_SUBCRV | CRV_MARK;  // value 9 starts a sub-curve too
  path[5].flag = CRV_MARK;
  path[7].flag = CRV_SUBCRV;
  int n = -1;
  int* s = div_Subcrv(path, n);
  ASSERT_EQ(n, 3);
  // Starts 0, 4 and 7 come from the flags tested as bits; index 5 carries only CRV_MARK and starts
  // nothing. The final 10 is the path size.
  EXPECT_EQ(std::vector<int>(s, s + n + 1), (std::vector<int>{0, 4, 7, 10}));
  delete[] s;

  path.assign(5, P(0, 0, 0));
  // With no CRV_SUBCRV flag anywhere there are no sub-curves: n is 0 and the only entry is the
  // size, 5.
  s = div_Subcrv(path, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s[0], 5);
  delete[] s;

  path.clear();
  s = div_Subcrv(path, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s[0], 0);
  delete[] s;
}

// Each case gives an input and the exact thinned output; the returned count must equal the number
// of points removed.
TEST(Polyline, RemovePointsOnLineCases) {
  struct Case {
    const char* name;
    std::vector<DCRV3> in;
    std::vector<DCRV3> out;
  };
  const DCRV3 A = P(0, 0, 0), B = P(10, 5, 0);
  const Case cases[] = {
      {"straight run", {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0)}, {P(0, 0, 0), P(3, 0, 0)}},
      {"flagged point and its predecessor stay",
       {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0, CRV_MARK), P(3, 0, 0)},
       {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0, CRV_MARK), P(3, 0, 0)}},
      {"repeats", {A, A, A, B}, {A, B}},
      {"close point dropped", {P(0, 0, 0), P(0.0005, 0, 0), P(5, 5, 0)}, {P(0, 0, 0), P(5, 5, 0)}},
      {"close flagged point kept",
       {P(0, 0, 0), P(0.0005, 0, 0, CRV_SUBCRV), P(5, 5, 0)},
       {P(0, 0, 0), P(0.0005, 0, 0, CRV_SUBCRV), P(5, 5, 0)}},
      {"corner kept", {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)}, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)}},
      {"turning point of a path that runs back along its line stays",
       {P(0, 0, 5), P(0, 0, 0), P(0, 0, 3), P(0, 0, 4)},
       {P(0, 0, 5), P(0, 0, 0), P(0, 0, 4)}},
      {"single point", {P(1, 2, 3)}, {P(1, 2, 3)}},
  };
  for (const Case& c : cases) {
    // Thinning edits the vector in place, so each case works on a copy and keeps c.in for the size
    // check.
    std::vector<DCRV3> path = c.in;
    const int removed = div_RemovePointsOnLine(path);
    EXPECT_EQ(removed, static_cast<int>(c.in.size() - c.out.size())) << c.name;
    ASSERT_EQ(path.size(), c.out.size()) << c.name;
    for (size_t i = 0; i < path.size(); ++i) EXPECT_TRUE(Same(path[i], c.out[i])) << c.name << i;
  }
}

// Random axis-parallel staircase paths with repeats and flags: the result is an ordered
// subsequence that keeps every flagged point and the ends, and every dropped point lies on
// (or within 0.001 mm of) the thinned polyline.
TEST(Polyline, RemovePointsOnLineKeepsShape) {
  // A fixed seed makes every round repeatable.
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<DCRV3> in;
    DCRV3 cur = P(0, 0, 0);
    // Between 2 and 61 points per round.
    const int n = 2 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      const int axis = static_cast<int>(rng() % 3);
      // Steps run from -1 to 3 and are then scaled by 0.5, so moves are -0.5, 0, 0.5, 1 or 1.5.
      const int step = static_cast<int>(rng() % 5) - 1;  // 0 gives repeats, -1 turns back
      // When this draw is 0, cur is left unchanged and the next point repeats the position of the
      // previous one.
      if (rng() % 3) {  // keep going along the same axis now and then
        (axis == 0 ? cur.x : axis == 1 ? cur.y : cur.z) += step * 0.5;
      }
      // The flag is set after the move, so two points at the same position can differ in flag.
      cur.flag = (rng() % 10 == 0) ? CRV_MARK : 0;
      in.push_back(cur);
    }
    std::vector<DCRV3> out = in;
    const int removed = div_RemovePointsOnLine(out);
    ASSERT_EQ(removed, static_cast<int>(in.size() - out.size()));
    // The first point must be kept unchanged.
    ASSERT_TRUE(Same(out.front(), in.front()));
    size_t k = 0;
    // Greedy matching: k scans forward to each kept point and then moves past it, so matches must
    // appear in input order.
    for (const DCRV3& p : out) {  // ordered subsequence
      while (k < in.size() && !Same(in[k], p)) ++k;
      ASSERT_LT(k, in.size()) << "round " << round;
      ++k;
    }
    size_t flagged = 0, keptFlagged = 0;
    // Both counts skip index 0, which was already shown to be the same point in both vectors.
    for (size_t i = 1; i < in.size(); ++i) flagged += in[i].flag != 0;
    for (size_t i = 1; i < out.size(); ++i) keptFlagged += out[i].flag != 0;
    EXPECT_EQ(keptFlagged, flagged);
    // Each input point is measured against every kept segment, and the nearest one counts.
    for (const DCRV3& p : in) {
      double best = 1e300;
      for (size_t i = 0; i + 1 < out.size(); ++i)
        best = std::min(best, DistToSegment(p, out[i], out[i + 1]));
      // One kept point has no segment; a zero-length segment turns the measure into the distance
      // to that point.
      if (out.size() == 1) best = DistToSegment(p, out[0], out[0]);
      EXPECT_LE(best, 0.001 + 1e-12) << "round " << round;
    }
  }
}

// On success p receives the crossing point; on failure it is left as it was, as the -7 sentinel
// shows. Touching ends and T junctions count, while a degenerate first segment, parallel lines and
// collinear overlap do not.
TEST(Polyline, LinesIntersectCases) {
  CVec2 p(-7, -7);
  EXPECT_TRUE(div_LinesIntersect2({0, 0}, {2, 0}, {1, -1}, {1, 1}, p));
  EXPECT_NEAR(p.x, 1.0, 1e-15);
  EXPECT_NEAR(p.y, 0.0, 1e-15);
  p = CVec2(-7, -7);
  EXPECT_FALSE(div_LinesIntersect2({0, 0}, {2, 0}, {3, -1}, {3, 1}, p));
  EXPECT_EQ(p, CVec2(-7, -7));
  EXPECT_TRUE(div_LinesIntersect2({0, 0}, {2, 0}, {2, 0}, {2, 5}, p));  // touch at ends
  EXPECT_EQ(p, CVec2(2, 0));
  EXPECT_TRUE(div_LinesIntersect2({0, 0}, {2, 0}, {1, 0}, {1, 3}, p));   // T junction
  EXPECT_FALSE(div_LinesIntersect2({1, 1}, {1, 1}, {0, 0}, {2, 2}, p));  // a1 == a2
  EXPECT_FALSE(div_LinesIntersect2({0, 0}, {2, 0}, {0, 1}, {2, 1}, p));  // parallel
  EXPECT_FALSE(div_LinesIntersect2({0, 0}, {2, 0}, {1, 0}, {3, 0}, p));  // overlapping
}

// Random segments against an orientation-based reference, away from touching cases where
// rounding decides.
TEST(Polyline, LinesIntersectMatchesOrientationReference) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-100, 100);
  // Twice the signed area of triangle abc: positive when c lies to the left of the line a→b.
  auto orient = [](CVec2 a, CVec2 b, CVec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  int hits = 0;
  for (int i = 0; i < 20000; ++i) {
    const CVec2 a1(u(rng), u(rng)), a2(u(rng), u(rng)), b1(u(rng), u(rng)), b2(u(rng), u(rng));
    const double o1 = orient(a1, a2, b1), o2 = orient(a1, a2, b2);
    const double o3 = orient(b1, b2, a1), o4 = orient(b1, b2, a2);
    // Near-zero orientations mark touching or almost collinear cases, where rounding could decide
    // the answer, so these samples are skipped.
    if (std::min({std::fabs(o1), std::fabs(o2), std::fabs(o3), std::fabs(o4)}) < 1e-6) continue;
    // Proper crossing: each segment's endpoints lie on opposite sides of the other segment's line.
    const bool expect = (o1 > 0) != (o2 > 0) && (o3 > 0) != (o4 > 0);
    CVec2 p(1e9, 1e9);
    ASSERT_EQ(div_LinesIntersect2(a1, a2, b1, b2, p), expect) << i;
    if (!expect) continue;
    ++hits;
    // p lies on both lines.
    EXPECT_NEAR(orient(a1, a2, p) / (a2 - a1).Length(), 0.0, 1e-9);
    EXPECT_NEAR(orient(b1, b2, p) / (b2 - b1).Length(), 0.0, 1e-9);
  }
  // Guards against a reference that almost never expects a crossing and so would test little.
  EXPECT_GT(hits, 1000);
}

namespace {

// A machined-looking path: rows of a wavy surface, each row its own sub-curve, with a
// few single points (a flagged point right after another) and a noisy stretch.
std::vector<DCRV3> RowsPath() {
  // 40 rows of 501 points 0.5 apart, 20040 points in total, plus one extra point after rows 3, 13,
  // 23 and 33, giving 20044. Row 7 gets ±0.02 noise in z.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.02, 0.02);
  std::vector<DCRV3> path;
  for (int row = 0; row < 40; ++row) {
    for (int i = 0; i <= 500; ++i) {
      const double x = i * 0.5, y = row * 5.0;
      double z = 10.0 * std::sin(x / 40.0) + 3.0 * std::cos(y / 30.0);
      if (row == 7) z += noise(rng);
      // x reaches 500*0.5 = 250, so odd rows run back from 250 to 0. The first point of each row
      // carries CRV_SUBCRV, which makes each row its own sub-curve.
      path.push_back(P(row % 2 ? 250.0 - x : x, y, z, i == 0 ? CRV_SUBCRV : 0));
    }
    // The extra point is a one-point sub-curve that also carries CRV_MARK.
    if (row % 10 == 3) path.push_back(P(-5.0, row * 5.0, 0.0, CRV_SUBCRV | CRV_MARK));
  }
  return path;
}

}  // namespace

TEST(Polyline, ThinKeepsEveryDroppedPointWithinTheToleranceOfItsSpan) {
  const std::vector<DCRV3> path = RowsPath();
  for (const double tol : {0.0, 0.01, 0.1, 1.0, 50.0}) {
    const std::vector<DCRV3> thin = div_Thin(path, tol);
    ASSERT_LE(thin.size(), path.size());
    // The kept points are a subsequence of the path; each dropped point lies within `tol`
    // of the kept segment that spans it.
    size_t k = 0;
    // Used only in the failure message.
    size_t prevKept = 0;
    for (size_t i = 0; i < path.size(); ++i) {
      if (k < thin.size() && Same(path[i], thin[k])) {
        prevKept = i;
        ++k;
        continue;
      }
      // A dropped point needs a kept point on each side; otherwise there is no segment to measure
      // against.
      ASSERT_GT(k, 0u) << "the first point was dropped";
      ASSERT_LT(k, thin.size()) << "the last point was dropped";
      EXPECT_EQ(path[i].flag, 0) << "flagged point " << i << " dropped at tol " << tol;
      // The point just before a flagged point closes a run and must be kept.
      EXPECT_EQ(path[i + 1].flag, 0) << "the end of the run before " << i + 1 << " dropped";
      // thin[k-1] and thin[k] are the kept points on either side of path[i].
      EXPECT_LE(DistToSegment(path[i], thin[k - 1], thin[k]), tol + 1e-12)
          << "point " << i << " after kept " << prevKept << " at tol " << tol;
    }
    // Every thinned point must have been matched in the path.
    EXPECT_EQ(k, thin.size()) << "thinning invented points";
    // Sub-curves keep their first and last points.
    int n = 0, m = 0;
    int* a = div_Subcrv(path, n);
    // Both tables must describe the same sub-curves, with the same first and last points.
    int* b = div_Subcrv(thin, m);
    ASSERT_EQ(n, m);
    for (int s = 0; s < n; ++s) {
      EXPECT_TRUE(Same(path[a[s]], thin[b[s]]));
      EXPECT_TRUE(Same(path[a[s + 1] - 1], thin[b[s + 1] - 1]));
    }
    delete[] a;
    delete[] b;
    if (tol == 0.0) {
      // Even with no tolerance, the wavy rows keep more than 10022 of the 20044 points.
      EXPECT_GT(thin.size(), path.size() / 2);
    }
    if (tol == 1.0) {
      // At 1.0 the result falls below 2004 points.
      EXPECT_LT(thin.size(), path.size() / 10);
    }
  }
}

TEST(Polyline, ThinToMeetsTheBudgetWhenTheRunsAllowIt) {
  const std::vector<DCRV3> path = RowsPath();
  for (const size_t budget : {size_t{200}, size_t{1000}, size_t{5000}}) {
    const std::vector<DCRV3> thin = div_ThinTo(path, budget);
    EXPECT_LE(thin.size(), budget);
    // With a budget of 200, for example, the result must hold more than 25 points.
    EXPECT_GT(thin.size(), budget / 8) << "thinned far more than asked";
  }
  // A budget equal to the path size keeps every point.
  EXPECT_EQ(div_ThinTo(path, path.size()).size(), path.size());
  // Fewer than the runs' ends is impossible: the ends stay.
  EXPECT_EQ(div_ThinTo(path, 3).size(), div_Thin(path, 1e9).size());
  // Straight rows thin to their ends, whatever the budget.
  std::vector<DCRV3> straight;
  // Flags at 0, 250, 500 and 750 give four straight sub-curves. Each thins to its two ends, so the
  // result has 8 points.
  for (int i = 0; i < 1000; ++i) straight.push_back(P(i, 0, 0, i % 250 == 0 ? CRV_SUBCRV : 0));
  EXPECT_EQ(div_ThinTo(straight, 100).size(), 8u);
  // Points without a number survive and do not stall the loop.
  straight[510].z = std::nan("");
  // The limit of 10 allows at most two points beyond the eight ends.
  EXPECT_LE(div_ThinTo(straight, 100).size(), 10u);
}
