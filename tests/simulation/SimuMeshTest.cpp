/*
 * Builds a rawstock of radius 20 and step 4 at height 7, then turns it into a mesh with
 * simu_GetMesh. The test checks for one vertex per cell, that the robust triangulation setting is
 * turned off, that the projected area lies between 75 % and 100 % of π·20², that every vertex is
 * at z = 7, and that the first hint is shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "simulation/Simulation.h"

namespace {

TEST(SimuMesh, OneVertexPerCellTriangulatedFromAbove) {
  RecorderFrontEnd rec;
  reg_Set("Triangulation.Robust", true);
  simu_NewRawstock(20.0, 4.0, 7.0);
  std::unique_ptr<CTriangleMesh> m(simu_GetMesh());
  int cells = 0;
  for (int j = 0; j < simu_RowCount(); ++j) cells += simu_CellCount(j);
  EXPECT_EQ(m->VertexCount(), cells);
  // Set to true above, it reads back false, so building the mesh switched it off.
  EXPECT_FALSE(reg_Get("Triangulation.Robust", true));
  ASSERT_GT(m->FaceCount(), 0);
  // Projected area of the faces: the grid points' convex hull, a bit less than the disc.
  double area = 0;
  for (const CFace3& f : m->faces) {
    const CVec3 a = m->vertices[f.v[0]].pos, b = m->vertices[f.v[1]].pos,
                c = m->vertices[f.v[2]].pos;
    // Half the magnitude of the XY cross product is the face's area projected onto the plane.
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  EXPECT_GT(area, 0.75 * 3.14159 * 400);
  EXPECT_LT(area, 3.14159 * 400);
  for (const CVertex& v : m->vertices) EXPECT_EQ(v.pos.z, 7.0);
  ASSERT_FALSE(rec.hints.empty());
  EXPECT_EQ(rec.hints.front(), "Building mesh...");
  simu_NewRawstock(0, 0, 0);
}

}  // namespace
