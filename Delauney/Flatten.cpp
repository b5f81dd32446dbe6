// Flattening lives with the triangulation because it ends in ReTriangulate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TriMesh/MeshCrop.h"

namespace {
// Per-axis absolute tolerance that tells whether a crossing point already is a corner of the face.
bool Near(const CVec3& p, const CVec3& q) {
  return std::fabs(p.x - q.x) < 1e-8 && std::fabs(p.y - q.y) < 1e-8 && std::fabs(p.z - q.z) < 1e-8;
}
}  // namespace

void fm_FlattenMesh(CTriangleMesh* mesh, double level) {
  mesh->CalcMinMax();
  CVec3 c0(mesh->bbMin.x, mesh->bbMin.y, level), c1(mesh->bbMax.x, mesh->bbMin.y, level);
  CVec3 c2(mesh->bbMax.x, mesh->bbMax.y, level), c3(mesh->bbMin.x, mesh->bbMax.y, level);
  // The plane z = level over the bounding box, as two triangles sharing the diagonal c0 - c2.
  CVec3* rect[2][3] = {{&c0, &c1, &c2}, {&c0, &c2, &c3}};

  // The level line: where the surface crosses the plane, except at existing corners.
  std::vector<CVec3> line;
  for (const CFace3& f : mesh->faces) {
    CVec3 A = mesh->vertices[f.v[0]].pos, B = mesh->vertices[f.v[1]].pos,
          C = mesh->vertices[f.v[2]].pos;
    for (auto& r : rect) {
      CVec3 s, t;
      if (!TriTri_Intersect(*r[0], *r[1], *r[2], A, B, C, s, t)) continue;
      if (!Near(s, A) && !Near(s, B) && !Near(s, C)) line.push_back(s);
      if (!Near(t, A) && !Near(t, B) && !Near(t, C)) line.push_back(t);
    }
  }
  for (const CVec3& p : line) mesh->InsertVertex(p);
  // After the crossing points are inserted, everything above level is pressed down onto it.
  for (CVertex& v : mesh->vertices) v.pos.z = std::min(v.pos.z, level);
  // Looking down -z, so the triangulation is done in the x-y plane.
  mesh->triDirection = CVec3(0, 0, -1);
  mesh->ReTriangulate();
}
