/*
 * Builds the coarse mesh by vertex clustering. mesh_Coarse copies small meshes unchanged;
 * otherwise it measures the face area and the lower corner, picks a first grid cell from the face
 * budget and calls Cluster with ever larger cells until the result fits. Cluster reuses the key
 * and cluster buffers across passes and rebuilds out each time.
 */
#include "TriMesh/CoarseMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "TriMesh/TriangleMesh.h"

namespace {

void CopyAsIs(const CTriangleMesh& m, COARSE_MESH& out) {
  out.pos.reserve(m.vertices.size());
  for (const CVertex& v : m.vertices) out.pos.push_back(v.pos);
  out.tri.reserve(m.faces.size());
  for (const CFace3& f : m.faces) out.tri.push_back({f.v[0], f.v[1], f.v[2]});
}

// One pass at grid cell `cell` from `lo`: cluster ids in `cluster`, averaged positions and
// the surviving faces in `out`.
void Cluster(const CTriangleMesh& m, const CVec3& lo, double cell, COARSE_MESH& out,
             std::vector<std::pair<uint64_t, int>>& keys, std::vector<int>& cluster) {
  out.pos.clear();
  out.tri.clear();
  out.cell = cell;
  const double inv = 1.0 / cell;
  // Each axis gets 21 bits, so the three cell indices pack into one 63-bit key. Coordinates
  // outside the covered range are clamped into the first or last cell.
  constexpr uint64_t kMask = (uint64_t{1} << 21) - 1;
  const auto index = [&](double v, double o) {
    const double k = std::floor((v - o) * inv);
    return static_cast<uint64_t>(std::clamp(k, 0.0, static_cast<double>(kMask)));
  };
  keys.clear();
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const CVec3& p = m.vertices[i].pos;
    // A non-finite vertex gets no cluster, so every face using it is dropped below.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    keys.emplace_back(index(p.x, lo.x) | index(p.y, lo.y) << 21 | index(p.z, lo.z) << 42,
                      static_cast<int>(i));
  }
  // Sorting brings equal keys together. Cluster ids follow ascending key order, and each new
  // position is the mean of its members.
  std::sort(keys.begin(), keys.end());
  cluster.assign(m.vertices.size(), -1);
  std::vector<int> members;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i;
    CVec3 sum(0, 0, 0);
    for (; j < keys.size() && keys[j].first == keys[i].first; ++j) {
      sum = sum + m.vertices[keys[j].second].pos;
      cluster[keys[j].second] = static_cast<int>(out.pos.size());
    }
    out.pos.push_back(sum * (1.0 / static_cast<double>(j - i)));
    i = j;
  }
  for (const CFace3& f : m.faces) {
    int a = -1, b = -1, c = -1;
    if (f.v[0] >= 0 && static_cast<size_t>(f.v[0]) < cluster.size()) a = cluster[f.v[0]];
    if (f.v[1] >= 0 && static_cast<size_t>(f.v[1]) < cluster.size()) b = cluster[f.v[1]];
    if (f.v[2] >= 0 && static_cast<size_t>(f.v[2]) < cluster.size()) c = cluster[f.v[2]];
    if (a < 0 || b < 0 || c < 0 || a == b || b == c || a == c) continue;
    // The smallest corner first, winding kept, so duplicates sort together.
    if (b < a && b < c)
      out.tri.push_back({b, c, a});
    else if (c < a && c < b)
      out.tri.push_back({c, a, b});
    else
      out.tri.push_back({a, b, c});
  }
  // Only faces with the same winding merge: (2, 7, 5) and (2, 5, 7) both stay.
  std::sort(out.tri.begin(), out.tri.end());
  out.tri.erase(std::unique(out.tri.begin(), out.tri.end()), out.tri.end());
}

}  // namespace

COARSE_MESH mesh_Coarse(const CTriangleMesh& m, size_t maxFaces) {
  COARSE_MESH out;
  if (m.faces.size() <= maxFaces) {
    CopyAsIs(m, out);
    return out;
  }
  // Box and area of the faces, in mesh coordinates.
  constexpr double kBig = std::numeric_limits<double>::max();
  CVec3 lo(kBig, kBig, kBig);
  double area = 0.0;
  const auto valid = [&](int v) { return v >= 0 && static_cast<size_t>(v) < m.vertices.size(); };
  for (const CFace3& f : m.faces) {
    if (!valid(f.v[0]) || !valid(f.v[1]) || !valid(f.v[2])) continue;
    const CVec3 &a = m.vertices[f.v[0]].pos, &b = m.vertices[f.v[1]].pos,
                &c = m.vertices[f.v[2]].pos;
    const double fa = 0.5 * (b - a).Cross(c - a).Length();
    if (std::isfinite(fa)) area += fa;
    for (const CVec3* p : {&a, &b, &c})
      lo = CVec3(std::min(lo.x, p->x), std::min(lo.y, p->y), std::min(lo.z, p->z));
  }
  // The result is empty when the budget is 0, when the faces have no positive finite area, or when
  // no valid face set lo. In that last case lo stays at the largest double and its sum overflows.
  if (maxFaces == 0 || !(area > 0.0) || !std::isfinite(lo.x + lo.y + lo.z)) return out;
  // A surface cut into cells of edge d keeps about two faces per cell it crosses.
  double cell = std::sqrt(2.0 * area / static_cast<double>(maxFaces));
  // Example for the starting cell: area 100 and maxFaces 50 give cell 2. The surface then crosses
  // about 100 / 4 = 25 cells, at two faces each 50 faces.
  std::vector<std::pair<uint64_t, int>> keys;
  std::vector<int> cluster;
  keys.reserve(m.vertices.size());
  for (int pass = 0; pass < 40; ++pass) {
    Cluster(m, lo, cell, out, keys, cluster);
    if (out.tri.size() <= maxFaces) return out;
    // The face count falls roughly with the square of the cell, so the cell grows by the square
    // root of the overshoot, at least 10 %. For example, 8000 faces against a budget of 2000
    // double the cell.
    cell *= std::max(1.1, std::sqrt(static_cast<double>(out.tri.size()) / maxFaces));
  }
  // After 40 passes the sorted list is cut to the budget, keeping the faces with the lowest corner
  // ids.
  out.tri.resize(maxFaces);
  return out;
}
