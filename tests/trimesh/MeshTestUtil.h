#pragma once
// Shared helpers of the mesh tests: small meshes and brute-force invariant checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// A closed sphere of radius r around the origin, faces counter-clockwise seen from outside.
inline void MakeSphere(CTriangleMesh& m, double r, int rings, int sectors) {
  const double kPi = std::acos(-1.0);
  const int top = m.InsertVertex(0, 0, r);
  for (int i = 1; i < rings; ++i) {
    const double th = kPi * i / rings;
    for (int j = 0; j < sectors; ++j) {
      const double ph = 2 * kPi * j / sectors;
      m.InsertVertex(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph),
                     r * std::cos(th));
    }
  }
  const int bottom = m.InsertVertex(0, 0, -r);
  auto at = [&](int ring, int s) { return 1 + (ring - 1) * sectors + (s % sectors); };
  for (int j = 0; j < sectors; ++j) {
    m.faces.push_back({top, at(1, j), at(1, j + 1)});
    m.faces.push_back({bottom, at(rings - 1, j + 1), at(rings - 1, j)});
    for (int i = 1; i + 1 < rings; ++i) {
      m.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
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
