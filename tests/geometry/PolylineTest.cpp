#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/Polyline.h"

namespace {
DCRV3 P(double x, double y, double z, uint8_t flag = 0) { return DCRV3{x, y, z, flag}; }

double DistToSegment(const DCRV3& p, const DCRV3& a, const DCRV3& b) {
  const CVec3 A(a.x, a.y, a.z), B(b.x, b.y, b.z), Q(p.x, p.y, p.z);
  const CVec3 d = B - A;
  const double len2 = d.Dot(d);
  double t = len2 > 0 ? (Q - A).Dot(d) / len2 : 0.0;
  t = std::max(0.0, std::min(1.0, t));
  return (A + d * t - Q).Length();
}

bool Same(const DCRV3& a, const DCRV3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.flag == b.flag;
}
}  // namespace

TEST(Polyline, SubcrvIndexTable) {
  std::vector<DCRV3> path(10, P(0, 0, 0));
  path[0].flag = CRV_SUBCRV;
  path[4].flag = CRV_SUBCRV | CRV_MARK;  // value 9 starts a sub-curve too
  path[5].flag = CRV_MARK;
  path[7].flag = CRV_SUBCRV;
  int n = -1;
  int* s = div_Subcrv(path, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(s, s + n + 1), (std::vector<int>{0, 4, 7, 10}));
  delete[] s;

  path.assign(5, P(0, 0, 0));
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
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<DCRV3> in;
    DCRV3 cur = P(0, 0, 0);
    const int n = 2 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      const int axis = static_cast<int>(rng() % 3);
      const int step = static_cast<int>(rng() % 5) - 1;  // 0 gives repeats, -1 turns back
      if (rng() % 3) {  // keep going along the same axis now and then
        (axis == 0 ? cur.x : axis == 1 ? cur.y : cur.z) += step * 0.5;
      }
      cur.flag = (rng() % 10 == 0) ? CRV_MARK : 0;
      in.push_back(cur);
    }
    std::vector<DCRV3> out = in;
    const int removed = div_RemovePointsOnLine(out);
    ASSERT_EQ(removed, static_cast<int>(in.size() - out.size()));
    ASSERT_TRUE(Same(out.front(), in.front()));
    size_t k = 0;
    for (const DCRV3& p : out) {  // ordered subsequence
      while (k < in.size() && !Same(in[k], p)) ++k;
      ASSERT_LT(k, in.size()) << "round " << round;
      ++k;
    }
    size_t flagged = 0, keptFlagged = 0;
    for (size_t i = 1; i < in.size(); ++i) flagged += in[i].flag != 0;
    for (size_t i = 1; i < out.size(); ++i) keptFlagged += out[i].flag != 0;
    EXPECT_EQ(keptFlagged, flagged);
    for (const DCRV3& p : in) {
      double best = 1e300;
      for (size_t i = 0; i + 1 < out.size(); ++i)
        best = std::min(best, DistToSegment(p, out[i], out[i + 1]));
      if (out.size() == 1) best = DistToSegment(p, out[0], out[0]);
      EXPECT_LE(best, 0.001 + 1e-12) << "round " << round;
    }
  }
}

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
  auto orient = [](CVec2 a, CVec2 b, CVec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  int hits = 0;
  for (int i = 0; i < 20000; ++i) {
    const CVec2 a1(u(rng), u(rng)), a2(u(rng), u(rng)), b1(u(rng), u(rng)), b2(u(rng), u(rng));
    const double o1 = orient(a1, a2, b1), o2 = orient(a1, a2, b2);
    const double o3 = orient(b1, b2, a1), o4 = orient(b1, b2, a2);
    if (std::min({std::fabs(o1), std::fabs(o2), std::fabs(o3), std::fabs(o4)}) < 1e-6) continue;
    const bool expect = (o1 > 0) != (o2 > 0) && (o3 > 0) != (o4 > 0);
    CVec2 p(1e9, 1e9);
    ASSERT_EQ(div_LinesIntersect2(a1, a2, b1, b2, p), expect) << i;
    if (!expect) continue;
    ++hits;
    // p lies on both lines.
    EXPECT_NEAR(orient(a1, a2, p) / (a2 - a1).Length(), 0.0, 1e-9);
    EXPECT_NEAR(orient(b1, b2, p) / (b2 - b1).Length(), 0.0, 1e-9);
  }
  EXPECT_GT(hits, 1000);
}
