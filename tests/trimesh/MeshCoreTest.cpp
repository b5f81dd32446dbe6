#include <gtest/gtest.h>

#include "TriMesh/TriangleMesh.h"

namespace {
// Unit square in the XY plane as two counter-clockwise triangles.
void MakeSquare(CTriangleMesh& m) {
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(1, 0, 0);
  m.InsertVertex(1, 1, 0);
  m.InsertVertex(0, 1, 0);
  m.faces.push_back({0, 1, 2});
  m.faces.push_back({0, 2, 3});
  m.CDUpdateVertexFaceList();
  m.CalcMinMax();
}
}  // namespace

TEST(TriMeshCore, BuildsNormalsAndBox) {
  CTriangleMesh m;
  MakeSquare(m);
  ASSERT_EQ(m.faceNormals.size(), 2u);
  EXPECT_EQ(m.faceNormals[0], CVec3(0, 0, 1));
  EXPECT_EQ(m.faceNormals[1], CVec3(0, 0, 1));
  EXPECT_EQ(m.bbMin, CVec3(0, 0, 0));
  EXPECT_EQ(m.bbMax, CVec3(1, 1, 0));
  EXPECT_EQ(m.vertices[0].faceList.items.ToVector(), (std::vector<int>{0, 1}));
  EXPECT_EQ(m.vertices[1].faceList.items.ToVector(), (std::vector<int>{0}));
}
