#include <gtest/gtest.h>

#include <random>

#include "MeshTestUtil.h"
#include "TriMesh/TriangleMesh.h"

using meshtest::FaceListsExact;
using meshtest::Geometry;
using meshtest::MakeGrid;

namespace {
double Bumpy(double x, double y) { return x * 0.3 + y * y * 0.1; }
}  // namespace

TEST(TriMeshEdit, DeleteFaceSharingAVertexWithTheLast) {
  CTriangleMesh m;
  MakeGrid(m, 2);   // faces 0..7; face 6 = (4, 5, 8), face 7 = (4, 8, 7)
  m.DeleteFace(0);  // (0, 1, 4) shares vertex 4 with the last face
  EXPECT_EQ(m.FaceCount(), 7);
  EXPECT_EQ(m.faces[0].v[0], 4);
  EXPECT_TRUE(FaceListsExact(m));
  m.DeleteFace(m.FaceCount() - 1);  // the last face itself
  EXPECT_TRUE(FaceListsExact(m));
  EXPECT_EQ(m.FaceCount(), 6);
}

// Random deletions and swaps against brute-force face lists and the surface they describe.
TEST(TriMeshEdit, RandomSwapsAndDeletesKeepFaceListsExact) {
  std::mt19937 rng(42);
  CTriangleMesh m;
  MakeGrid(m, 8, Bumpy);
  auto geometry = Geometry(m);
  for (int step = 0; step < 300; ++step) {
    const int nf = m.FaceCount(), nv = m.VertexCount();
    const int op = static_cast<int>(rng() % 3);
    if (op == 0) {
      m.SwapFace(static_cast<int>(rng() % nf), static_cast<int>(rng() % nf));
    } else if (op == 1) {
      m.SwapVertex(static_cast<int>(rng() % nv), static_cast<int>(rng() % nv));
    } else if (nf > 10) {
      const int f = static_cast<int>(rng() % nf);
      const CFace3 gone = m.faces[f];
      m.DeleteFace(f);
      // Remove the same triangle from the reference.
      CTriangleMesh one;
      for (int c : gone.v) one.InsertVertex(m.vertices[c].pos);
      one.faces.push_back({0, 1, 2});
      const auto tri = Geometry(one)[0];
      auto it = std::find(geometry.begin(), geometry.end(), tri);
      ASSERT_NE(it, geometry.end());
      geometry.erase(it);
    }
    ASSERT_TRUE(FaceListsExact(m)) << "step " << step << " op " << op;
    ASSERT_EQ(Geometry(m), geometry) << "step " << step;
  }
}

TEST(TriMeshEdit, SwapVertexOfAdjacentVerticesOnSharedFaces) {
  CTriangleMesh m;
  MakeGrid(m, 2, Bumpy);
  const auto before = Geometry(m);
  m.SwapVertex(0, 4);  // share face 0
  m.SwapVertex(4, 8);  // share faces 6 and 7
  EXPECT_TRUE(FaceListsExact(m));
  EXPECT_EQ(Geometry(m), before);
}

TEST(TriMeshEdit, DeleteFreeVertexRemovesOnlyUnusedOnes) {
  CTriangleMesh m;
  // Free vertices at the front, in the middle and at the end.
  m.InsertVertex(100, 0, 0);
  MakeGrid(m, 3, Bumpy);  // grid vertices start at 1
  for (CFace3& f : m.faces)
    for (int& c : f.v) c += 1;
  m.faces.pop_back();  // its corners stay in use by neighbours
  m.InsertVertex(200, 0, 0);
  m.InsertVertex(300, 0, 0);
  m.CDUpdateVertexFaceList();
  const auto before = Geometry(m);
  const int used = 16;
  EXPECT_TRUE(m.DeleteFreeVertex());
  EXPECT_EQ(m.VertexCount(), used);
  EXPECT_TRUE(FaceListsExact(m));
  EXPECT_EQ(Geometry(m), before);
  for (const CVertex& v : m.vertices) EXPECT_FALSE(v.faceList.empty());
  EXPECT_FALSE(m.DeleteFreeVertex());

  CTriangleMesh lonely;
  for (int i = 0; i < 5; ++i) lonely.InsertVertex(i, 0, 0);
  EXPECT_TRUE(lonely.DeleteFreeVertex());
  EXPECT_EQ(lonely.VertexCount(), 0);
}

TEST(TriMeshEdit, FilterFacesTwoTrianglesSharingAnEdge) {
  CTriangleMesh m;
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(1, 0, 0);
  m.InsertVertex(1, 1, 0);
  m.InsertVertex(0, 1, 0);
  m.faces.push_back({0, 1, 2});
  m.faces.push_back({0, 2, 3});
  m.CDUpdateVertexFaceList();
  EXPECT_EQ(m.FilterFaces(), 0);
  EXPECT_EQ(m.FaceCount(), 0);
  EXPECT_EQ(m.VertexCount(), 0);
}

TEST(TriMeshEdit, FilterFacesCountsShortEdgesAndRemovesDangling) {
  CTriangleMesh m;
  MakeGrid(m, 4, Bumpy);
  const int nf = m.FaceCount();
  // Two slivers inside: one with a zero edge, one with an edge of 1e-9 mm; an edge of
  // 1e-7 mm is long enough to stay.
  const int a = m.InsertVertex(2, 2, Bumpy(2, 2) + 1e-9);
  const int b = m.InsertVertex(2, 2, Bumpy(2, 2) + 1e-7);
  m.faces.push_back({12, 12, 13});
  m.faces.push_back({12, a, 13});
  m.faces.push_back({12, 13, b});
  m.faces[nf + 2].v[0] = 13;
  m.faces[nf + 2].v[1] = 14;
  m.faces[3].flags = 1;  // a selected face is not removed for being selected
  m.CDUpdateVertexFaceList();
  // Vertex a is used by one face only: that face is also dangling. Vertex b likewise.
  EXPECT_EQ(m.FilterFaces(), 2);
  EXPECT_TRUE(FaceListsExact(m));
  EXPECT_EQ(m.FaceCount(), nf - 2);  // grid corners 4 and 20 had one face each
  EXPECT_EQ(m.VertexCount(), 23);
  for (const CFace3& f : m.faces) EXPECT_EQ(f.flags & ~1, 0);
  int selected = 0;
  for (const CFace3& f : m.faces) selected += f.flags & 1;
  EXPECT_EQ(selected, 1);
}

TEST(TriMeshEdit, RemoveDoubleVerticesJoinsASplitEdge) {
  // Two triangles made separately share the edge (1,0)-(0,1) through duplicates.
  CTriangleMesh m;
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(1, 0, 0);
  m.InsertVertex(0, 1, 0);
  m.InsertVertex(1, 1, 0);
  m.InsertVertex(0, 1, 0.0000005);
  m.InsertVertex(1, 0, 0);
  m.faces.push_back({0, 1, 2});
  m.faces.push_back({5, 3, 4});
  m.CDUpdateVertexFaceList();
  const auto before = Geometry(m);
  m.RemoveDoubleVertices(0);
  EXPECT_EQ(m.VertexCount(), 4);
  EXPECT_TRUE(FaceListsExact(m));
  EXPECT_EQ(m.vertices[1].faceList.items.ToVector(), (std::vector<int>{0, 1}));
  for (const CVertex& v : m.vertices) EXPECT_EQ(v.merged, 0);
  // Surviving vertices keep their own positions: the second face now uses (0, 1, 0).
  CTriangleMesh expect;
  for (auto p : {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(1, 1, 0)})
    expect.InsertVertex(p);
  expect.faces.push_back({0, 1, 2});
  expect.faces.push_back({1, 3, 2});
  EXPECT_EQ(Geometry(m), Geometry(expect));
  EXPECT_NE(Geometry(m), before);
}

TEST(TriMeshEdit, CropNewVertexAndFace) {
  CTriangleMesh m;
  MakeGrid(m, 1);
  m.Move(CVec3(0, 0, 10));
  const int v = m.crop_NewVertex(CVec3(0.5, 0.5, 10));
  EXPECT_EQ(m.vertices[v].pos, CVec3(0.5, 0.5, 0));
  m.faces[1].flags = 1;
  m.crop_NewFace(0, 1, v, 1);
  m.crop_NewFace(1, 2, v, 0);
  EXPECT_EQ(m.faces[2].flags, 1);
  EXPECT_EQ(m.faces[3].flags, 0);
  EXPECT_EQ(m.nSelectedFaces, 2);
  EXPECT_TRUE(FaceListsExact(m));
}
