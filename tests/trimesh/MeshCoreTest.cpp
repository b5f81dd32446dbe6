/*
 * Tests the triangle mesh's core behaviour: the defaults of a new mesh, face lists and normals,
 * the bounding box, the placement matrix and merging. Grids from MakeGrid give meshes with known
 * faces, and brute-force recomputation serves as the reference: placing each vertex by hand, or
 * composing elementary rotations. Move and Rotate change only the matrix and the box, and
 * TransVertex applies that placement. ApplyTransformation writes the placement into positions and
 * normals and then resets the matrix to identity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MeshTestUtil.h"
#include "TriMesh/TriangleMesh.h"

using meshtest::FaceListsExact;
using meshtest::MakeGrid;

namespace {
// Largest finite float, held as a double; the check below shows it survives a round trip through
// float exactly, so the empty-box seeds can be compared with ==.
constexpr double kFloatMax = 3.4028234663852886e38;

// A smooth height field, so grid faces are not coplanar and their normals differ.
double Bumpy(double x, double y) { return std::sin(x * 0.7) * std::cos(y * 0.4) * 3.0; }

// Compares component by component with an absolute tolerance.
void ExpectNear(const CVec3& a, const CVec3& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(TriMeshCore, NewMeshDefaults) {
  CTriangleMesh m;
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.faces.empty());
  EXPECT_EQ(m.triDirection, CVec3(0, 0, 0));
  EXPECT_FLOAT_EQ(m.color[0], 0.9f);
  EXPECT_FLOAT_EQ(m.color[3], 1.0f);
  // i % 5 == 0 selects indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so the matrix must
  // be the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.matrix[i], i % 5 == 0 ? 1.0 : 0.0);
  EXPECT_EQ(m.nSelectedFaces, 0);
  // Both InsertVertex overloads return the index of the new vertex.
  EXPECT_EQ(m.InsertVertex(1, 2, 3), 0);
  EXPECT_EQ(m.InsertVertex(CVec3(4, 5, 6)), 1);
  EXPECT_EQ(m.vertices[1].flags, 0);
  EXPECT_EQ(m.vertices[1].merged, 0);
  EXPECT_TRUE(m.vertices[1].faceList.empty());
}

TEST(TriMeshCore, FaceListsAndNormalsOfAGrid) {
  CTriangleMesh m;
  MakeGrid(m, 6, Bumpy);
  EXPECT_TRUE(FaceListsExact(m));
  ASSERT_EQ(m.faceNormals.size(), m.faces.size());
  for (size_t f = 0; f < m.faces.size(); ++f) {
    const CVec3& n = m.faceNormals[f];
    const CFace3& face = m.faces[f];
    const CVec3 a = m.vertices[face.v[0]].pos, b = m.vertices[face.v[1]].pos,
                c = m.vertices[face.v[2]].pos;
    EXPECT_NEAR(n.Length(), 1.0, 1e-14);
    EXPECT_NEAR(n.Dot(b - a), 0.0, 1e-12);
    EXPECT_NEAR(n.Dot(c - a), 0.0, 1e-12);
    EXPECT_GT(n.z, 0.0);  // counter-clockwise from above faces up
    // Normal(f) must return exactly the cached faceNormals entry.
    EXPECT_EQ(m.Normal(static_cast<int>(f)), n);
  }
}

TEST(TriMeshCore, DegenerateFaceHasZeroNormalAndFlag) {
  CTriangleMesh m;
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(2, 0, 0);
  m.InsertVertex(5, 0, 0);  // collinear
  // Face 0 repeats a corner, so it stays degenerate; faces 1 and 2 are only collinear until vertex
  // 2 is moved below.
  m.faces.push_back({0, 1, 1});
  m.faces.push_back({0, 1, 2});
  m.faces.push_back({0, 1, 2});
  m.vertices[2].pos = CVec3(2, 3, 0);
  m.faces[2] = CFace3(0, 2, 1);
  // Seeded with 7s so that a written zero vector is visible.
  CVec3 n(7, 7, 7);
  // The bool overload returns true for a degenerate face and writes a zero normal.
  EXPECT_TRUE(m.Normal(0, n));
  EXPECT_EQ(n, CVec3(0, 0, 0));
  EXPECT_EQ(m.Normal(0), CVec3(0, 0, 0));
  // Face 1 (0,1,2): (2,0,0) x (2,3,0) = (0,0,6), normalised to (0,0,1); face 2 has the reverse
  // winding and gets (0,0,-1).
  EXPECT_FALSE(m.Normal(1, n));
  EXPECT_EQ(n, CVec3(0, 0, 1));
  EXPECT_FALSE(m.Normal(2, n));
  EXPECT_EQ(n, CVec3(0, 0, -1));
  m.CalcFaceNormals();
  ASSERT_EQ(m.faceNormals.size(), 3u);
  EXPECT_EQ(m.faceNormals[0], CVec3(0, 0, 0));
}

TEST(TriMeshCore, EmptyMeshBoxSeeds) {
  CTriangleMesh m;
  // With no vertices, the box keeps its seeds, with min above max.
  m.CalcMinMax();
  EXPECT_EQ(m.bbMin, CVec3(kFloatMax, kFloatMax, kFloatMax));
  EXPECT_EQ(m.bbMax, CVec3(-kFloatMax, -kFloatMax, -kFloatMax));
  EXPECT_EQ(static_cast<double>(static_cast<float>(kFloatMax)), kFloatMax);
  // Baking an empty mesh leaves the box at the ±123456789 seeds that this path uses.
  m.ApplyTransformation();
  EXPECT_EQ(m.bbMin, CVec3(123456789, 123456789, 123456789));
  EXPECT_EQ(m.bbMax, CVec3(-123456789, -123456789, -123456789));
}

TEST(TriMeshCore, MoveShiftsMatrixAndBoxOnly) {
  CTriangleMesh m;
  MakeGrid(m, 3, Bumpy);
  const CVec3 lo = m.bbMin, hi = m.bbMax, p0 = m.vertices[5].pos;
  // A zero move must leave both the box and the translation untouched.
  m.Move(CVec3(0, 0, 0));
  EXPECT_EQ(m.bbMin, lo);
  EXPECT_EQ(m.matrix[12], 0.0);
  m.Move(CVec3(1, 2, 3));
  EXPECT_EQ(m.bbMin, lo + CVec3(1, 2, 3));
  EXPECT_EQ(m.bbMax, hi + CVec3(1, 2, 3));
  // The translation is held in matrix elements 12 to 14.
  EXPECT_EQ(m.matrix[12], 1.0);
  EXPECT_EQ(m.matrix[13], 2.0);
  EXPECT_EQ(m.matrix[14], 3.0);
  // Vertex positions are never changed by Move; only TransVertex adds the offset.
  EXPECT_EQ(m.vertices[5].pos, p0);
  EXPECT_EQ(m.TransVertex(p0), p0 + CVec3(1, 2, 3));
}

TEST(TriMeshCore, RotateQuarterTurnAboutZ) {
  CTriangleMesh m;
  m.InsertVertex(1, 0, 0);
  // Angles are in degrees; a 90° turn about Z takes (1,0,0) to (0,1,0), and the one-vertex box
  // collapses onto that point.
  m.Rotate(CVec3(0, 0, 90));
  ExpectNear(m.TransVertex(m.vertices[0].pos), CVec3(0, 1, 0), 1e-15);
  ExpectNear(m.bbMin, CVec3(0, 1, 0), 1e-15);
  ExpectNear(m.bbMax, CVec3(0, 1, 0), 1e-15);
  EXPECT_EQ(m.vertices[0].pos, CVec3(1, 0, 0));
}

// The box after placement against the brute-force placed vertices; rotation order X, Y, Z
// about the world axes checked against composed elementary rotations.
TEST(TriMeshCore, BoxAndInverseWithPlacement) {
  CTriangleMesh m;
  MakeGrid(m, 5, Bumpy);
  m.Move(CVec3(10, -4, 2));
  m.Rotate(CVec3(30, -45, 120));
  CVec3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
  const double ax = 30 * M_PI / 180, ay = -45 * M_PI / 180, az = 120 * M_PI / 180;
  for (const CVertex& v : m.vertices) {
    const CVec3 p = m.TransVertex(v.pos);
    lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    // Reference: translate, then Rx, Ry, Rz.
    CVec3 q = v.pos + CVec3(10, -4, 2);
    q = CVec3(q.x, std::cos(ax) * q.y - std::sin(ax) * q.z,
              std::sin(ax) * q.y + std::cos(ax) * q.z);
    q = CVec3(std::cos(ay) * q.x + std::sin(ay) * q.z, q.y,
              -std::sin(ay) * q.x + std::cos(ay) * q.z);
    q = CVec3(std::cos(az) * q.x - std::sin(az) * q.y, std::sin(az) * q.x + std::cos(az) * q.y,
              q.z);
    ExpectNear(p, q, 1e-12);
    // InvTransVertex must undo the whole placement, translation and rotation.
    ExpectNear(m.InvTransVertex(p), v.pos, 1e-12);
  }
  // Exact equality holds because the box and the reference both come from TransVertex.
  EXPECT_EQ(m.bbMin, lo);
  EXPECT_EQ(m.bbMax, hi);
}

TEST(TriMeshCore, ApplyTransformationBakesPlacement) {
  CTriangleMesh m;
  MakeGrid(m, 4, Bumpy);
  m.Rotate(CVec3(10, 20, 30));
  m.Move(CVec3(5, 6, 7));
  std::vector<CVec3> placed;
  for (const CVertex& v : m.vertices) placed.push_back(m.TransVertex(v.pos));
  std::vector<CVec3> rotatedNormals;
  // Normals take only the rotation, with no translation.
  for (const CVec3& n : m.faceNormals) rotatedNormals.push_back(m.RotateVertex(n));
  const CVec3 lo = m.bbMin, hi = m.bbMax;
  m.ApplyTransformation();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.matrix[i], i % 5 == 0 ? 1.0 : 0.0);
  // Exact equality: the baked positions are the same placed values.
  for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(m.vertices[i].pos, placed[i]);
  for (size_t f = 0; f < m.faces.size(); ++f) {
    EXPECT_EQ(m.faceNormals[f], rotatedNormals[f]);
    // The baked normals must also agree with normals recomputed from the new positions.
    ExpectNear(m.faceNormals[f], m.Normal(static_cast<int>(f)), 1e-12);
  }
  EXPECT_EQ(m.bbMin, lo);
  EXPECT_EQ(m.bbMax, hi);
}

TEST(TriMeshCore, ApplyTransformationToleratesStaleNormals) {
  CTriangleMesh m;
  MakeGrid(m, 2);
  m.faces.push_back({0, 1, 4});  // normals not recomputed: one entry short
  m.Move(CVec3(0, 0, 1));
  m.ApplyTransformation();
  // The normal array is not resized by baking.
  EXPECT_EQ(m.faceNormals.size(), m.faces.size() - 1);
  // Vertex 0 starts at the origin and the move adds z = 1.
  EXPECT_EQ(m.vertices[0].pos, CVec3(0, 0, 1));
}

TEST(TriMeshCore, ReverseNormalsFlipsWinding) {
  CTriangleMesh m;
  MakeGrid(m, 3, Bumpy);
  const std::vector<CVec3> before = m.faceNormals;
  m.ReverseNormals();
  for (size_t f = 0; f < before.size(); ++f) ExpectNear(m.faceNormals[f], -before[f], 1e-15);
  // The expected first corner, 5, is the former third corner of that face.
  EXPECT_EQ(m.faces[0].v[0], 4 + 1);  // first face was (0, 1, 5) on a 3x3 grid
}

TEST(TriMeshCore, MergePlacesOtherAndOffsetsFaces) {
  CTriangleMesh a, b;
  MakeGrid(a, 2);
  MakeGrid(b, 1, Bumpy);
  // Set so that the check below shows Merge clears face flags.
  b.faces[1].flags = 1;
  b.Rotate(CVec3(0, 0, 90));
  b.Move(CVec3(0, 0, 5));
  const int nv = a.VertexCount(), nf = a.FaceCount();
  a.Merge(&b);
  ASSERT_EQ(a.VertexCount(), nv + b.VertexCount());
  ASSERT_EQ(a.FaceCount(), nf + b.FaceCount());
  for (int i = 0; i < b.VertexCount(); ++i) {
    // Vertices from b arrive already placed by b's matrix, after a's own vertices.
    EXPECT_EQ(a.vertices[nv + i].pos, b.TransVertex(b.vertices[i].pos));
    // Face lists of the new vertices stay empty until CDUpdateVertexFaceList runs.
    EXPECT_TRUE(a.vertices[nv + i].faceList.empty());
  }
  for (int f = 0; f < b.FaceCount(); ++f) {
    // Corner indices are offset by a's vertex count from before the merge.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.faces[nf + f].v[k], b.faces[f].v[k] + nv);
    EXPECT_EQ(a.faces[nf + f].flags, 0);
  }
  EXPECT_EQ(a.faceNormals.size(), static_cast<size_t>(nf));  // stale until recomputed
  a.CDUpdateVertexFaceList();
  a.CalcMinMax();
  EXPECT_TRUE(FaceListsExact(a));
  double top = 0;
  for (const CVertex& v : b.vertices) top = std::max(top, b.TransVertex(v.pos).z);
  // After recalculation, the box reaches the top of b's placed vertices.
  EXPECT_EQ(a.bbMax.z, top);
  EXPECT_GT(top, 5.0);

  // Merging a mesh into itself doubles it.
  a.Merge(a);
  EXPECT_EQ(a.VertexCount(), 2 * (nv + b.VertexCount()));
  // The last face is a copy of the pre-merge last face, offset by the pre-merge vertex count.
  EXPECT_EQ(a.faces.back().v[2], a.faces[nf + b.FaceCount() - 1].v[2] + nv + b.VertexCount());
}

TEST(TriMeshCore, CalcMinMaxTogglesPaintHook) {
  // Static, so the lambda can reach it without capturing anything.
  static std::vector<bool> calls;
  calls.clear();
  CTriangleMesh::paintEnabledHook = [](bool enabled) { calls.push_back(enabled); };
  CTriangleMesh m;
  m.CalcMinMax();
  // With a null hook, CalcMinMax calls nothing; the one call made with the hook set gives false,
  // then true.
  CTriangleMesh::paintEnabledHook = nullptr;
  m.CalcMinMax();
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}
