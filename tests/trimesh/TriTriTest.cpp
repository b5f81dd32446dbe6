#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "TriMesh/TriTri.h"

namespace {

// Reference: the points where an edge of one triangle passes through the other, found with
// barycentric coordinates; the intersection of two non-coplanar triangles is the segment
// between the extreme ones. `tol` widens or narrows the triangles to spot borderline cases.
void EdgeHits(const CVec3& a, const CVec3& b, const CVec3 (&t)[3], double tol,
              std::vector<CVec3>& out) {
  const CVec3 n = (t[1] - t[0]).Cross(t[2] - t[0]);
  const double da = (a - t[0]).Dot(n), db = (b - t[0]).Dot(n);
  if ((da > 0 && db > 0) || (da < 0 && db < 0) || da == db) return;
  const CVec3 x = a + (b - a) * (da / (da - db));
  // Barycentric coordinates of x in t.
  const double area = n.Dot(n);
  const double u = (t[1] - x).Cross(t[2] - x).Dot(n) / area;
  const double v = (t[2] - x).Cross(t[0] - x).Dot(n) / area;
  const double w = 1 - u - v;
  if (u >= -tol && v >= -tol && w >= -tol) out.push_back(x);
}

bool Reference(const CVec3 (&A)[3], const CVec3 (&B)[3], double tol, CVec3& s, CVec3& t) {
  std::vector<CVec3> hits;
  for (int k = 0; k < 3; ++k) {
    EdgeHits(A[k], A[(k + 1) % 3], B, tol, hits);
    EdgeHits(B[k], B[(k + 1) % 3], A, tol, hits);
  }
  if (hits.empty()) return false;
  // Extremes along the line of the two planes.
  const CVec3 d = (A[1] - A[0]).Cross(A[2] - A[0]).Cross((B[1] - B[0]).Cross(B[2] - B[0]));
  auto key = [&d](const CVec3& p) { return p.Dot(d); };
  s = *std::min_element(hits.begin(), hits.end(),
                        [&](const CVec3& p, const CVec3& q) { return key(p) < key(q); });
  t = *std::max_element(hits.begin(), hits.end(),
                        [&](const CVec3& p, const CVec3& q) { return key(p) < key(q); });
  return true;
}

bool SameSegment(const CVec3& s, const CVec3& t, const CVec3& a, const CVec3& b, double eps) {
  auto near = [eps](const CVec3& p, const CVec3& q) { return (p - q).Length() < eps; };
  return (near(s, a) && near(t, b)) || (near(s, b) && near(t, a));
}

// Closed overlap of coplanar triangles in the XY plane by separating axes.
bool OverlapSat(const CVec3 (&A)[3], const CVec3 (&B)[3]) {
  for (const CVec3(*T)[3] : {&A, &B})
    for (int k = 0; k < 3; ++k) {
      const CVec3 e = (*T)[(k + 1) % 3] - (*T)[k];
      const CVec3 ax(-e.y, e.x, 0);
      double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
      for (const CVec3& p : A) a0 = std::min(a0, p.Dot(ax)), a1 = std::max(a1, p.Dot(ax));
      for (const CVec3& p : B) b0 = std::min(b0, p.Dot(ax)), b1 = std::max(b1, p.Dot(ax));
      if (a1 < b0 || b1 < a0) return false;
    }
  return true;
}

}  // namespace

TEST(TriTri, RandomTrianglesAgainstEdgeHitReference) {
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> u(0, 1);
  int meeting = 0, checked = 0;
  for (int i = 0; i < 40000; ++i) {
    CVec3 A[3], B[3];
    for (auto& p : A) p = CVec3(u(rng), u(rng), u(rng));
    for (auto& p : B) p = CVec3(u(rng), u(rng), u(rng));
    CVec3 rs, rt, ls, lt;
    const bool wide = Reference(A, B, 1e-9, rs, rt), narrow = Reference(A, B, -1e-9, ls, lt);
    if (wide != narrow) continue;  // touching within rounding: either answer is right
    ++checked;
    CVec3 s(7, 7, 7), t(7, 7, 7);
    const bool got = TriTri_Intersect(A[0], A[1], A[2], B[0], B[1], B[2], s, t);
    ASSERT_EQ(got, wide) << i;
    if (!got) {
      EXPECT_EQ(s, CVec3(7, 7, 7));
      continue;
    }
    ++meeting;
    ASSERT_TRUE(SameSegment(s, t, rs, rt, 1e-9)) << i;
    // Corner order and triangle order do not matter.
    CVec3 s2, t2;
    ASSERT_TRUE(TriTri_Intersect(B[1], B[2], B[0], A[2], A[1], A[0], s2, t2));
    ASSERT_TRUE(SameSegment(s2, t2, rs, rt, 1e-9)) << i;
  }
  EXPECT_GT(checked, 39000);
  EXPECT_GT(meeting, 4000);
}

TEST(TriTri, TouchingAtAPointGivesAZeroLengthSegment) {
  CVec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  // A corner of the second triangle on the face of the first.
  CVec3 p(1, 1, 0), q(1, 2, 3), r(2, 1, 3), s, t;
  ASSERT_TRUE(TriTri_Intersect(a, b, c, p, q, r, s, t));
  EXPECT_EQ(s, p);
  EXPECT_EQ(t, p);
  // Standing across the edge y = 0: it meets z = 0 on x = 2 for |y| <= 5/6, the first
  // triangle keeps y >= 0.
  CVec3 e(2, -1, -1), f(2, 1, -1), g(2, 0, 5);
  ASSERT_TRUE(TriTri_Intersect(a, b, c, e, f, g, s, t));
  EXPECT_TRUE(SameSegment(s, t, CVec3(2, 0, 0), CVec3(2, 5.0 / 6, 0), 1e-12));
  // Two edges crossing at one point.
  CVec3 u(1, -1, 1), v(1, 1, -1), w(1, -3, -3);
  ASSERT_TRUE(TriTri_Intersect(a, b, c, u, v, w, s, t));
  EXPECT_TRUE(SameSegment(s, t, CVec3(1, 0, 0), CVec3(1, 0, 0), 1e-12));
  // Just missing.
  CVec3 h(1, 1, 0.001), k(1, 2, 3), m(2, 1, 3);
  EXPECT_FALSE(TriTri_Intersect(a, b, c, h, k, m, s, t));
}

TEST(TriTri, CrossingThroughTheMiddle) {
  CVec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  CVec3 p(-1, 1, -1), q(-1, 1, 1), r(5, 1, 0), s, t;
  ASSERT_TRUE(TriTri_Intersect(a, b, c, p, q, r, s, t));
  // The vertical triangle meets z = 0 on y = 1 from x = -1 to 5; the first one spans x 0..3.
  EXPECT_TRUE(SameSegment(s, t, CVec3(0, 1, 0), CVec3(3, 1, 0), 1e-12));
}

TEST(TriTri, CoplanarTrianglesAreReportedButNotIntersected) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(0, 1);
  int overlapping = 0;
  for (int i = 0; i < 5000; ++i) {
    CVec3 A[3], B[3];
    for (auto& p : A) p = CVec3(u(rng), u(rng), 0.25);
    for (auto& p : B) p = CVec3(u(rng), u(rng), 0.25);
    CVec3 s(7, 7, 7), t(7, 7, 7);
    EXPECT_FALSE(TriTri_Intersect(A[0], A[1], A[2], B[0], B[1], B[2], s, t));
    EXPECT_EQ(s, CVec3(7, 7, 7));
    bool coplanar = false;
    const int hit = TriTri_Test(A[0], A[1], A[2], B[0], B[1], B[2], coplanar, s, t);
    ASSERT_TRUE(coplanar);
    ASSERT_EQ(hit == 1, OverlapSat(A, B)) << i;
    overlapping += hit;
  }
  EXPECT_GT(overlapping, 1000);
  // Sharing only a corner, and one inside the other.
  CVec3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0), d(-1, 0, 0), e(0, -1, 0);
  CVec3 f(0.2, 0.2, 0), g(0.5, 0.2, 0), h(0.2, 0.5, 0), s, t;
  bool coplanar = false;
  EXPECT_EQ(TriTri_Test(a, b, c, a, d, e, coplanar, s, t), 1);
  EXPECT_EQ(TriTri_Test(a, b, c, f, g, h, coplanar, s, t), 1);
  EXPECT_TRUE(coplanar);
}
