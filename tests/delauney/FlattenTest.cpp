#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "TriMesh/MeshCrop.h"
#include "TriMesh/TriangleMesh.h"

namespace {

// n x n grid over [0, n]^2 at z = h(x, y), counter-clockwise from above.
void Grid(CTriangleMesh& m, int n, double (*h)(double, double)) {
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m.InsertVertex(i, j, h(i, j));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      m.faces.push_back({a, b, c});
      m.faces.push_back({a, c, d});
    }
  m.CDUpdateVertexFaceList();
  m.CalcMinMax();
}

double Cone(double x, double y) { return 10 - std::hypot(x - 6.3, y - 5.7); }

// Number of faces whose XY projection contains the point (closed).
int Cover(const CTriangleMesh& m, double x, double y) {
  int n = 0;
  for (const CFace3& f : m.faces) {
    const CVec3 &a = m.vertices[f.v[0]].pos, &b = m.vertices[f.v[1]].pos,
                &c = m.vertices[f.v[2]].pos;
    auto o = [](const CVec3& p, const CVec3& q, double px, double py) {
      return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    if (o(a, b, x, y) >= 0 && o(b, c, x, y) >= 0 && o(c, a, x, y) >= 0) ++n;
  }
  return n;
}

}  // namespace

TEST(Flatten, ConeIsCutAtTheLevelAndStaysSingleValued) {
  CTriangleMesh m, orig;
  Grid(m, 12, Cone);
  Grid(orig, 12, Cone);
  const double level = 6.2;
  fm_FlattenMesh(&m, level);
  EXPECT_EQ(m.triDirection, CVec3(0, 0, -1));
  for (const CVertex& v : m.vertices) ASSERT_LE(v.pos.z, level);
  // Seen from above every face turns counter-clockwise and no point is covered twice.
  for (int f = 0; f < m.FaceCount(); ++f) ASSERT_GT(m.Normal(f).z, 0);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0.01, 11.99);
  for (int i = 0; i < 2000; ++i) {
    const double x = u(rng), y = u(rng);
    const int n = Cover(m, x, y);
    ASSERT_LE(n, 2);  // 2 only exactly on a shared edge
    // ReTriangulate's filter drops the single face of a hull corner; inside, no holes.
    if (x > 1.5 && x < 10.5 && y > 1.5 && y < 10.5) {
      ASSERT_GE(n, 1) << x << " " << y;
    }
  }
  // Every crossing of a grid edge with the level is now a vertex at the level.
  int crossings = 0;
  for (const CFace3& f : orig.faces)
    for (int k = 0; k < 3; ++k) {
      const CVec3 &a = orig.vertices[f.v[k]].pos, &b = orig.vertices[f.v[(k + 1) % 3]].pos;
      if ((a.z - level) * (b.z - level) >= 0) continue;
      const CVec3 p = a + (b - a) * ((level - a.z) / (b.z - a.z));
      bool found = false;
      for (const CVertex& v : m.vertices)
        found |= std::fabs(v.pos.x - p.x) < 1e-9 && std::fabs(v.pos.y - p.y) < 1e-9 &&
                 std::fabs(v.pos.z - level) < 1e-9;
      EXPECT_TRUE(found) << p.x << " " << p.y;
      ++crossings;
    }
  EXPECT_GT(crossings, 20);
  // Below the level the surface keeps its vertices (but the grid corners, whose single face
  // the filter may drop).
  for (const CVertex& v : orig.vertices) {
    const bool corner = (v.pos.x == 0 || v.pos.x == 12) && (v.pos.y == 0 || v.pos.y == 12);
    if (v.pos.z >= level || corner) continue;
    bool kept = false;
    for (const CVertex& w : m.vertices) kept |= w.pos == v.pos;
    EXPECT_TRUE(kept);
  }
}

TEST(Flatten, LevelAboveAddsNothingButRetriangulates) {
  CTriangleMesh m;
  Grid(m, 5, Cone);
  // Only one face left: the re-triangulation has to bring the others back.
  m.faces.resize(1);
  m.CDUpdateVertexFaceList();
  CTriangleMesh orig;
  Grid(orig, 5, Cone);
  fm_FlattenMesh(&m, 100);
  // At most the four grid corners go (a corner with a single face is filtered away).
  EXPECT_GE(m.VertexCount(), 32);
  EXPECT_GE(m.FaceCount(), 44);
  for (int f = 0; f < m.FaceCount(); ++f) EXPECT_GT(m.Normal(f).z, 0);
  for (const CVertex& v : m.vertices) {
    bool original = false;
    for (const CVertex& w : orig.vertices) original |= w.pos == v.pos;
    EXPECT_TRUE(original);
  }
}

TEST(Flatten, FaceInTheLevelPlaneGivesNoPoints) {
  CTriangleMesh m;
  Grid(m, 4, [](double, double) { return 2.0; });
  fm_FlattenMesh(&m, 2.0);
  EXPECT_GE(m.VertexCount(), 21);
  EXPECT_LE(m.VertexCount(), 25);
  for (const CVertex& v : m.vertices) {
    EXPECT_EQ(v.pos.z, 2.0);
    EXPECT_EQ(v.pos.x, std::round(v.pos.x));
    EXPECT_EQ(v.pos.y, std::round(v.pos.y));
  }
  CTriangleMesh empty;
  fm_FlattenMesh(&empty, 1.0);
  EXPECT_EQ(empty.FaceCount(), 0);
  EXPECT_EQ(empty.triDirection, CVec3(0, 0, -1));
}
