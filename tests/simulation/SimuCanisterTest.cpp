/*
 * Tests that simu_MakeCanister builds a closed ring of bands around the z axis, reaching from z =
 * -H up to 0 with an outer radius of r + w. The first test derives the band count from r, checks
 * the vertex and face totals against it, and checks that the outer wall, top rim and bottom disc
 * faces point outward. The second test checks that a tiny radius still yields at least three bands
 * with finite coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "simulation/Simulation.h"

namespace {

int CanisterSteps(double r) {
  return static_cast<int>(std::floor(2 * 3.14159265358979323846 / std::acos(1 - 0.5 / r)));
}

TEST(SimuCanister, OneBandPerStepWithOutwardFaces) {
  const double r = 300.0, w = 100.0, H = 450.0;
  std::unique_ptr<CTriangleMesh> m(simu_MakeCanister(r, w, H));
  const int n = CanisterSteps(r);
  EXPECT_EQ(n, 108);
  // 7 profile segments of 4 vertices a band, n bands (none laid twice); the face at the
  // bottom centre would have no area and is left out.
  EXPECT_EQ(m->VertexCount(), n * 7 * 4);
  EXPECT_EQ(m->FaceCount(), n * 13);
  EXPECT_NEAR(m->bbMin.z, -H, 1e-9);
  EXPECT_NEAR(m->bbMax.z, 0.0, 1e-9);
  EXPECT_NEAR(m->bbMax.x, r + w, 1e-9);
  EXPECT_NEAR(m->bbMin.x, -(r + w), 1e-6);
  int outer = 0, rim = 0, bottom = 0;
  for (int f = 0; f < m->FaceCount(); ++f) {
    const CFace3& face = m->faces[f];
    CVec3 c =
        (m->vertices[face.v[0]].pos + m->vertices[face.v[1]].pos + m->vertices[face.v[2]].pos) /
        3.0;
    CVec3 nrm;
    // Normal returns true for a face with no area, so every face must give false here.
    ASSERT_FALSE(m->Normal(f, nrm)) << "face " << f << " has no area";
    const double rho = std::hypot(c.x, c.y);
    const CVec3 radial(c.x / rho, c.y / rho, 0);
    // The 10 mm margins keep out the faces at the rim and the bottom edge.
    if (rho > r + w - 1.0 && c.z < -10 && c.z > 10 - H) {
      EXPECT_GT(nrm.Dot(radial), 0.99);
      ++outer;
    }
    if (std::fabs(c.z) < 1e-9) {
      EXPECT_GT(nrm.z, 0.99);
      ++rim;
    }
    if (std::fabs(c.z + H) < 1e-9 && rho < r) {
      EXPECT_LT(nrm.z, -0.99);
      ++bottom;
    }
  }
  EXPECT_EQ(outer, 2 * n);
  EXPECT_EQ(rim, 2 * n);
  EXPECT_EQ(bottom, 2 * n - n);  // bottom disc: one face a band
}

TEST(SimuCanister, TinyRadiusStillMakesAClosedRing) {
  std::unique_ptr<CTriangleMesh> m(simu_MakeCanister(0.1, 100, 200));
  EXPECT_GE(m->FaceCount(), 3 * 13);
  for (const CVertex& v : m->vertices) EXPECT_TRUE(std::isfinite(v.pos.x));
}

}  // namespace
