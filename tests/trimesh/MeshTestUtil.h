#pragma once
// Shared helpers of the mesh tests: small meshes and brute-force invariant checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "TriMesh/TriangleMesh.h"

namespace meshtest {

// n x n grid of quads over [0, n] x [0, n] at height z = f(x, y), two triangles per quad,
// counter-clockwise seen from above.
inline void MakeGrid(CTriangleMesh& m, int n, double (*height)(double, double) = nullptr) {
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m.InsertVertex(i, j, height ? height(i, j) : 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      m.faces.push_back({a, b, c});
      m.faces.push_back({a, c, d});
    }
  m.CDUpdateVertexFaceList();
  m.CalcMinMax();
}

// Every face list holds exactly the faces that use the vertex, ascending, no repeats,
// and every corner index is valid.
inline ::testing::AssertionResult FaceListsExact(const CTriangleMesh& m) {
  std::vector<std::set<int>> expect(m.vertices.size());
  for (size_t f = 0; f < m.faces.size(); ++f)
    for (int c : m.faces[f].v) {
      if (c < 0 || c >= static_cast<int>(m.vertices.size()))
        return ::testing::AssertionFailure() << "face " << f << " has corner " << c;
      expect[c].insert(static_cast<int>(f));
    }
  for (size_t v = 0; v < m.vertices.size(); ++v) {
    const std::vector<int> got = m.vertices[v].faceList.items.ToVector();
    const std::vector<int> want(expect[v].begin(), expect[v].end());
    if (got != want) {
      auto fail = ::testing::AssertionFailure() << "vertex " << v << " lists";
      for (int f : got) fail << ' ' << f;
      fail << " instead of";
      for (int f : want) fail << ' ' << f;
      return fail;
    }
  }
  return ::testing::AssertionSuccess();
}

// The faces as position triples, rotated so the smallest corner comes first (orientation
// kept), sorted: equal for meshes that describe the same surface whatever the numbering.
using Tri = std::array<double, 9>;
inline std::vector<Tri> Geometry(const CTriangleMesh& m) {
  std::vector<Tri> out;
  for (const CFace3& f : m.faces) {
    std::array<std::array<double, 3>, 3> p;
    for (int k = 0; k < 3; ++k) {
      const CVec3& q = m.vertices[f.v[k]].pos;
      p[k] = {q.x, q.y, q.z};
    }
    const int first = static_cast<int>(std::min_element(p.begin(), p.end()) - p.begin());
    Tri t;
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) t[k * 3 + c] = p[(first + k) % 3][c];
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace meshtest
