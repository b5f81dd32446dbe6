/*
 * Tests plane cropping: the side tests for a vertex and a face, the line-plane intersection, and
 * CTriangleMesh::crop_ToPlane, which splits faces crossing a plane and sets flag bit 1 on faces on
 * the side opposite N. The local helpers (placed distance, area, border length) check the results
 * independently of the crop code. The random test runs the crop on wavy grids, some of them placed
 * by a rotation and a move, and checks that area, border, orientation and vertex use all survive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "MeshTestUtil.h"
#include "TriMesh/MeshCrop.h"
#include "TriMesh/TriangleMesh.h"
#include "geometry/Matrix.h"

namespace {

// Signed distance of a placed vertex from the plane, positive on the side N points to.
double Dist(const CTriangleMesh& m, int v, const CVec3& P, const CVec3& N) {
  // TransVertex applies the mesh's placement, so the distance is taken in the same coordinates as
  // P and N.
  return (m.TransVertex(m.vertices[v].pos) - P).Dot(N);
}
// Three-way side with a band of 0.0005, so for example d = 0.0004 counts as on the plane (0).
int Side3(double d) { return d >= 0.0005 ? 1 : d <= -0.0005 ? -1 : 0; }

double Area(const CTriangleMesh& m) {
  double a = 0;
  for (const CFace3& f : m.faces) {
    const CVec3 &p = m.vertices[f.v[0]].pos, &q = m.vertices[f.v[1]].pos,
                &r = m.vertices[f.v[2]].pos;
    // This uses the raw positions, not the placed ones. A rotation and a move keep the area, so
    // values taken before and after a crop can be compared.
    a += (q - p).Cross(r - p).Length() / 2;
  }
  return a;
}

// Length of the edges used by one face only (the border of the surface), and whether every
// directed edge occurs once.
double BorderLength(const CTriangleMesh& m, bool& consistent) {
  std::map<std::pair<int, int>, int> directed;
  consistent = true;
  for (const CFace3& f : m.faces)
    for (int k = 0; k < 3; ++k)
      if (++directed[{f.v[k], f.v[(k + 1) % 3]}] > 1) consistent = false;
  double len = 0;
  for (const auto& e : directed)
    if (!directed.count({e.first.second, e.first.first}))
      len += (m.vertices[e.first.first].pos - m.vertices[e.first.second].pos).Length();
  return len;
}

double Wave(double x, double y) { return 2 * std::sin(x * 0.7) + std::cos(y * 0.5) * 1.5; }

}  // namespace

TEST(Crop, SidesAtTenAndThreeDecimals) {
  CVec3 P(0, 0, 5), N(0, 0, 1);
  const struct {
    double z;
    int side;
  } rows[] = {{6, 1},         {4, -1},        {5, 0},         {5 + 4e-11, 0},
              {5 - 4e-11, 0}, {5 + 2e-10, 1}, {5 - 2e-10, -1}};
  // The rows put the "on the plane" band between 4e-11 and 2e-10: a vertex 4e-11 from z = 5 gives
  // 0, while 2e-10 gives ±1.
  for (const auto& r : rows) {
    CVec3 V(3, -2, r.z);
    EXPECT_EQ(plane_QIntersectVertex(P, N, V), r.side) << r.z;
  }
  const struct {
    double a, b, c;
    int code;
  } faces[] = {{1, 2, 3, 0},     {-1, -2, -3, 1},  {0, 0, 0, 2},     {1, 2, 0, 3},
               {0, 1, 0, 4},     {-1, 0, -2, 5},   {0, 0, -1, 6},    {1, -1, 2, 7},
               {-1, 1, -2, 8},   {0, 1, -1, 9},    {1, -1, 4e-4, 9}, {1, -1, 6e-4, 7},
               {-4e-4, 1, 0, 4}, {-6e-4, -1, 0, 5}};
  // Each row gives the heights of A, B and C above z = 5. In the last rows a corner within 5e-4
  // counts as on the plane: {1, -1, 4e-4} gives 9 like {0, 1, -1}, while 6e-4 gives 7 like {1, -1,
  // 2}.
  for (const auto& f : faces) {
    CVec3 A(0, 0, 5 + f.a), B(1, 0, 5 + f.b), C(0, 1, 5 + f.c);
    EXPECT_EQ(plane_RRQIntersectFace(P, N, A, B, C), f.code) << f.a << " " << f.b << " " << f.c;
    // The corners are rotated to C, A, B, so the code must not depend on which corner comes first.
    EXPECT_EQ(plane_RRQIntersectFace(P, N, C, A, B), f.code);
  }
}

TEST(Crop, IntersectLineCountsTheEndsAndRejectsParallels) {
  CVec3 P(0, 0, 1), N(0, 0, 1), out(9, 9, 9);
  CVec3 A(0, 0, 1), B(2, 0, 3), C(4, 4, 0), D(2, 2, 2), E(0, 0, 2), F(5, 5, 2);
  // Endpoint A lies on the plane, so it counts as the intersection in either segment direction.
  ASSERT_TRUE(plane_IntersectLine(P, N, A, B, out));
  EXPECT_EQ(out, A);
  ASSERT_TRUE(plane_IntersectLine(P, N, B, A, out));
  EXPECT_EQ(out, A);
  // C is at z = 0 and D at z = 2, so the plane z = 1 cuts at t = 0.5, giving x = 4 + (2 - 4) * 0.5
  // = 3.
  ASSERT_TRUE(plane_IntersectLine(P, N, C, D, out));
  EXPECT_NEAR(out.z, 1, 1e-15);
  EXPECT_NEAR(out.x, 3, 1e-14);
  // Sentinel value: the two failing calls below must leave out untouched.
  out = CVec3(9, 9, 9);
  EXPECT_FALSE(plane_IntersectLine(P, N, E, F, out));  // parallel, above
  EXPECT_FALSE(plane_IntersectLine(P, N, B, D, out));  // both above
  EXPECT_EQ(out, CVec3(9, 9, 9));
}

TEST(Crop, PlaneMissingTheMeshChangesNothing) {
  // The wave stays within ±3.5, so both planes miss the grid. With the plane at 10 every face is
  // on the side opposite N and gets marked; at -10 none is.
  for (double h : {10.0, -10.0}) {
    CTriangleMesh m;
    meshtest::MakeGrid(m, 4, Wave);
    CVec3 P(0, 0, h), N(0, 0, 1);
    m.crop_ToPlane(P, N);
    // A grid of 4 gives 5 × 5 vertices and 4 × 4 cells of two faces each.
    EXPECT_EQ(m.VertexCount(), 25);
    EXPECT_EQ(m.FaceCount(), 32);
    int marked = 0;
    for (const CFace3& f : m.faces) marked += f.flags & 1;
    EXPECT_EQ(marked, h > 0 ? 32 : 0);
    EXPECT_EQ(m.nSelectedFaces > 0, h > 0);
  }
}

TEST(Crop, CornerOnThePlaneSplitsThroughIt) {
  CTriangleMesh m;
  // Corner 0 lies on the plane and the other two are on opposite sides. The cut runs from corner 0
  // to the midpoint of edge 1-2, at (1, 1, 0), which becomes vertex 3.
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(2, 0, 1);
  m.InsertVertex(0, 2, -1);
  m.faces.push_back({0, 1, 2});
  m.CDUpdateVertexFaceList();
  m.CalcMinMax();
  CVec3 P(0, 0, 0), N(0, 0, 1);
  m.crop_ToPlane(P, N);
  ASSERT_EQ(m.VertexCount(), 4);
  ASSERT_EQ(m.FaceCount(), 2);
  EXPECT_NEAR(m.vertices[3].pos.z, 0, 1e-15);
  EXPECT_NEAR(m.vertices[3].pos.x, 1, 1e-15);
  for (int f = 0; f < 2; ++f) {
    EXPECT_GT(m.Normal(f).Dot(CVec3(1, -1, 2)), 0);  // the original face's normal direction
    // A piece lies below the plane when the sum of its corner heights is negative; only that piece
    // may carry the mark.
    const bool below = m.vertices[m.faces[f].v[0]].pos.z + m.vertices[m.faces[f].v[1]].pos.z +
                           m.vertices[m.faces[f].v[2]].pos.z <
                       0;
    EXPECT_EQ((m.faces[f].flags & 1) != 0, below);
  }
  EXPECT_TRUE(meshtest::FaceListsExact(m));
}

// A corner between 5e-11 and 5e-4 from the plane: code 9, but no corner on the plane at
// 10 decimals. The face stays whole and no vertex is left over.
TEST(Crop, FaceWithoutCornerOnThePlaneAtTenDecimalsStaysWhole) {
  CTriangleMesh m;
  // The height of 1e-4 lies inside the 5e-4 band but well outside the 5e-11 band.
  m.InsertVertex(0, 0, 1e-4);
  m.InsertVertex(2, 0, 1);
  m.InsertVertex(0, 2, -1);
  m.faces.push_back({0, 1, 2});
  m.CDUpdateVertexFaceList();
  m.CalcMinMax();
  CVec3 P(0, 0, 0), N(0, 0, 1);
  m.crop_ToPlane(P, N);
  EXPECT_EQ(m.VertexCount(), 3);
  ASSERT_EQ(m.FaceCount(), 1);
  EXPECT_EQ(m.faces[0].v[0], 0);
  EXPECT_EQ(m.faces[0].flags & 1, 0);
}

TEST(Crop, DownwardNormalMarksWhatIsAbove) {
  CTriangleMesh m;
  meshtest::MakeGrid(m, 6, Wave);
  // With N pointing down, the side opposite N is above z = 0.5, so the marked faces must be the
  // upper ones.
  CVec3 P(0, 0, 0.5), N(0, 0, -1);
  m.crop_ToPlane(P, N);
  for (const CFace3& f : m.faces) {
    double zmin = 1e9, zmax = -1e9;
    for (int v : f.v) {
      zmin = std::min(zmin, m.vertices[v].pos.z);
      zmax = std::max(zmax, m.vertices[v].pos.z);
    }
    // The 0.0005 allowance lets corners inside the three-decimal band sit on the other side of the
    // plane.
    if (f.flags & 1)
      EXPECT_GT(zmin, 0.5 - 0.0005);
    else
      EXPECT_LT(zmax, 0.5 + 0.0005);
  }
}

// Random planes through a wavy grid (placed by a rotation and a move): nothing crosses the
// plane afterwards, the marks follow the side, the surface keeps its area, orientation and
// border, neighbouring pieces share their cut vertex, and no vertex is left unused.
TEST(Crop, RandomPlanesThroughAPlacedSurface) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(-1, 1), c(1, 7);
  for (int trial = 0; trial < 60; ++trial) {
    CTriangleMesh m;
    meshtest::MakeGrid(m, 8, Wave);
    // Odd trials place the mesh, so the crop has to work in placed coordinates while the faces
    // keep their raw positions.
    const bool placed = trial % 2 == 1;
    if (placed) {
      m.Rotate(CVec3(10, -20, 35));
      m.Move(CVec3(3, -1, 2));
    }
    const double area = Area(m);
    bool consistent = false;
    const double border = BorderLength(m, consistent);
    std::vector<CVec3> normals;
    CVec3 N(u(rng), u(rng), u(rng));
    N = N / N.Length();
    // A grid point with x and y between 1 and 7 is mapped through the placement, so the plane
    // passes through the surface.
    CVec3 P = m.TransVertex(CVec3(c(rng), c(rng), 0));
    m.crop_ToPlane(P, N);

    EXPECT_NEAR(Area(m), area, 1e-9 * area);
    // The border must stay the same length, because each new cut edge is shared by the pieces on
    // both sides. This holds only when neighbouring pieces use the same cut vertex.
    EXPECT_NEAR(BorderLength(m, consistent), border, 1e-9 * border);
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(meshtest::FaceListsExact(m));
    std::vector<int> uses(m.vertices.size(), 0);
    for (int f = 0; f < m.FaceCount(); ++f) {
      const CFace3& face = m.faces[f];
      int plus = 0, minus = 0;
      bool nearOnly = false;
      for (int v : face.v) {
        ++uses[v];
        const double d = Dist(m, v, P, N);
        plus += Side3(d) > 0;
        minus += Side3(d) < 0;
        // A face may be left whole when a corner lies between 5e-11 and 5e-4 from the plane, as in
        // the test above. Only such faces may still cross.
        nearOnly |= std::fabs(d) < 0.0005 && std::fabs(d) >= 5e-11;
      }
      if (plus && minus) {
        EXPECT_TRUE(nearOnly) << "face across the plane";
        continue;
      }
      if (face.flags & 1)
        EXPECT_EQ(plus, 0);
      else
        EXPECT_EQ(minus, 0);
      EXPECT_GT(m.Normal(f).z, 0) << "piece turned over";
    }
    // Every vertex, including each new cut vertex, must be used by some face.
    for (int n : uses) EXPECT_GT(n, 0);
  }
}
