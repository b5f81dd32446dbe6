// The coarse stand-in the view draws while it moves: within budget, close to the original
// both ways, facing the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TriMesh/CoarseMesh.h"
#include "TriMesh/TriangleMesh.h"
#include "tests/trimesh/MeshTestUtil.h"

namespace {

// Brute-force distance from p to the closest of the points; with no points the result stays at the
// largest double.
double Nearest(const std::vector<CVec3>& points, const CVec3& p) {
  double best = std::numeric_limits<double>::max();
  for (const CVec3& q : points) best = std::min(best, (q - p).Length());
  return best;
}

}  // namespace

TEST(CoarseMesh, WithinBudgetCloseBothWaysAndFacingOutwards) {
  CTriangleMesh sphere;
  meshtest::MakeSphere(sphere, 100.0, 120, 160);
  ASSERT_GT(sphere.FaceCount(), 30000);
  // Three budgets, from strong to mild reduction of a mesh of more than 30000 faces.
  for (const size_t budget : {size_t{300}, size_t{3000}, size_t{12000}}) {
    const COARSE_MESH c = mesh_Coarse(sphere, budget);
    ASSERT_LE(c.tri.size(), budget);
    // Lower bound of a sixth of the budget, e.g. at least 500 triangles for a budget of 3000.
    EXPECT_GT(c.tri.size(), budget / 6) << "far coarser than the budget asks";
    ASSERT_GT(c.cell, 0.0);
    // The space diagonal of a cube with edge c.cell. Every coarse vertex must lie within it of
    // some original vertex, and every sampled original vertex within it of some coarse vertex.
    const double reach = c.cell * std::sqrt(3.0);
    std::vector<CVec3> original;
    for (const CVertex& v : sphere.vertices) original.push_back(v.pos);
    for (const CVec3& p : c.pos) EXPECT_LE(Nearest(original, p), reach);
    // Only every 37th original vertex is checked, which keeps this brute-force search affordable.
    for (size_t i = 0; i < original.size(); i += 37) EXPECT_LE(Nearest(c.pos, original[i]), reach);
    int outwards = 0;
    for (const auto& t : c.tri) {
      for (int k = 0; k < 3; ++k) ASSERT_LT(static_cast<size_t>(t[k]), c.pos.size());
      EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
      const CVec3 n = (c.pos[t[1]] - c.pos[t[0]]).Cross(c.pos[t[2]] - c.pos[t[0]]);
      // The face counts as outwards when its normal points away from the origin, measured at the
      // sum of its corners.
      if (n.Dot(c.pos[t[0]] + c.pos[t[1]] + c.pos[t[2]]) > 0.0) ++outwards;
    }
    // Up to 5% of the faces may face the other way.
    EXPECT_GE(outwards, static_cast<int>(c.tri.size() * 95 / 100)) << "budget " << budget;
  }
}

TEST(CoarseMesh, SmallMeshesStayAsTheyAre) {
  CTriangleMesh grid;
  meshtest::MakeGrid(grid, 10);
  const COARSE_MESH c = mesh_Coarse(grid, 200);
  // A cell of 0 means no coarsening: the mesh fits the budget and comes back unchanged, with every
  // face in the same order.
  EXPECT_EQ(c.cell, 0.0);
  ASSERT_EQ(c.pos.size(), grid.vertices.size());
  ASSERT_EQ(c.tri.size(), grid.faces.size());
  for (size_t f = 0; f < c.tri.size(); ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.tri[f][k], grid.faces[f].v[k]);
}

TEST(CoarseMesh, FlatAndBrokenMeshesGiveNoFaultyFaces) {
  CTriangleMesh flat;
  meshtest::MakeGrid(flat, 100);
  // Faces using this vertex must not reach the output with a non-finite corner, which is checked
  // below.
  flat.vertices[5].pos.z = std::nan("");  // one corner without a number
  const COARSE_MESH c = mesh_Coarse(flat, 1000);
  EXPECT_LE(c.tri.size(), 1000u);
  EXPECT_GT(c.tri.size(), 100u);
  for (const auto& t : c.tri)
    for (int k = 0; k < 3; ++k) {
      ASSERT_LT(static_cast<size_t>(t[k]), c.pos.size());
      EXPECT_TRUE(std::isfinite(c.pos[t[k]].z));
    }
  // Every face of zero area: nothing to draw, and no endless coarsening.
  CTriangleMesh line;
  // All vertices lie on the x axis, so every face has zero area.
  for (int i = 0; i < 3000; ++i) line.InsertVertex(i, 0, 0);
  for (int i = 0; i + 2 < 3000; ++i) line.faces.push_back({i, i + 1, i + 2});
  EXPECT_TRUE(mesh_Coarse(line, 100).tri.empty());
}
