#pragma once
// Small random meshes for the compensation tests: flat, sloped, vertical, spike, needle and
// ridge faces in a 21 mm square; `steepWalls` adds a nearly vertical and an 85 degree face, as
// on the channel walls.
#include <array>
#include <random>
#include <vector>

#include "geometry/Vec.h"

namespace camtest {

using Tri = std::array<CVec3, 3>;

inline std::vector<Tri> RandomScene(std::mt19937& rng, bool steepWalls = false) {
  std::uniform_real_distribution<double> z(0.0, 8.0);
  std::vector<Tri> tris;
  // A small height field: sloped faces, some cells made flat.
  const int n = 3;
  const double cell = 7.0;
  double hz[n + 1][n + 1];
  for (auto& row : hz)
    for (double& v : row) v = z(rng);
  hz[0][0] = hz[0][1] = hz[1][0] = hz[1][1] = 3.0;  // flat cell
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const CVec3 a(i * cell, j * cell, hz[i][j]), b((i + 1) * cell, j * cell, hz[i + 1][j]);
      const CVec3 c((i + 1) * cell, (j + 1) * cell, hz[i + 1][j + 1]),
          d(i * cell, (j + 1) * cell, hz[i][j + 1]);
      tris.push_back({a, b, c});
      tris.push_back({a, c, d});
    }
  // A vertical wall standing on the field.
  std::uniform_real_distribution<double> pos(2.0, 19.0);
  const double wx = pos(rng), wy = pos(rng), wz = 6.0 + z(rng);
  const CVec3 w0(wx, wy, 0.0), w1(wx + 4.0, wy + 1.0, 0.0), w2(wx + 4.0, wy + 1.0, wz),
      w3(wx, wy, wz);
  tris.push_back({w0, w1, w2});
  tris.push_back({w0, w2, w3});
  // A spike (a vertical edge, the face has no area) and a thin steep needle.
  const double sx = pos(rng), sy = pos(rng);
  tris.push_back({CVec3(sx, sy, 0.0), CVec3(sx, sy, 0.0), CVec3(sx, sy, 12.0 + z(rng))});
  const double nx = pos(rng), ny = pos(rng);
  tris.push_back({CVec3(nx, ny, 1.0), CVec3(nx + 0.3, ny + 0.1, 1.0), CVec3(nx + 0.1, ny, 14.0)});
  // A sharp ridge of two steep faces.
  const double rx = pos(rng), ry = pos(rng), rz = 9.0 + z(rng);
  tris.push_back({CVec3(rx, ry, rz), CVec3(rx + 5.0, ry, rz), CVec3(rx + 2.0, ry - 2.0, 2.0)});
  tris.push_back({CVec3(rx + 5.0, ry, rz), CVec3(rx, ry, rz), CVec3(rx + 3.0, ry + 1.5, 1.0)});
  if (steepWalls) {
    // A nearly vertical face and a steep 85 degree one, as on the channel walls.
    const double vx = pos(rng), vy = pos(rng);
    tris.push_back({CVec3(vx, vy, 0), CVec3(vx + 3, vy, 0), CVec3(vx + 1, vy + 1e-6, 10)});
    tris.push_back({CVec3(vx, vy + 4, 0), CVec3(vx + 3, vy + 4, 0), CVec3(vx + 1, vy + 4.7, 8)});
  }
  return tris;
}

inline std::vector<CVec3> Corners(const std::vector<Tri>& tris) {
  std::vector<CVec3> c;
  for (const Tri& t : tris) c.insert(c.end(), t.begin(), t.end());
  return c;
}

}  // namespace camtest
