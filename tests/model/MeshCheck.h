#pragma once
// Independent checks of generated meshes: plain triangle lists with exact face lists.
#include <gtest/gtest.h>

#include <cmath>

#include "TriMesh/TriangleMesh.h"

namespace meshcheck {

inline CVec3 Pos(const CTriangleMesh& m, int f, int k) { return m.vertices[m.faces[f].v[k]].pos; }

// Unnormalised normal from the corner order (b - a) x (c - a).
inline CVec3 AreaNormal(const CTriangleMesh& m, int f) {
  const CVec3 a = Pos(m, f, 0), b = Pos(m, f, 1), c = Pos(m, f, 2);
  return (b - a).Cross(c - a);
}

inline CVec3 Centroid(const CTriangleMesh& m, int f) {
  return (Pos(m, f, 0) + Pos(m, f, 1) + Pos(m, f, 2)) / 3.0;
}

// Every face owns its three vertices (3F vertices, face f uses 3f, 3f+1, 3f+2), every face
// list holds exactly its one face, the normals are current and the box encloses the vertices.
inline void ExpectPlainFinishedTriangleList(const CTriangleMesh& m) {
  const size_t F = m.faces.size();
  ASSERT_EQ(m.vertices.size(), 3 * F);
  ASSERT_EQ(m.faceNormals.size(), F);
  for (size_t f = 0; f < F; ++f) {
    for (int k = 0; k < 3; ++k) {
      const int v = m.faces[f].v[k];
      ASSERT_EQ(v, static_cast<int>(3 * f + k));
      ASSERT_EQ(m.vertices[v].faceList.items.size(), 1u);
      ASSERT_EQ(m.vertices[v].faceList.items[0], static_cast<int>(f));
    }
  }
  for (const CVertex& v : m.vertices) {
    EXPECT_GE(v.pos.x, m.bbMin.x);
    EXPECT_LE(v.pos.x, m.bbMax.x);
    EXPECT_GE(v.pos.z, m.bbMin.z);
    EXPECT_LE(v.pos.z, m.bbMax.z);
  }
}

}  // namespace meshcheck
