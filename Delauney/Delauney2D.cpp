/*
 * Projects the mesh's vertices onto a plane across dir, triangulates the 2D points with
 * PlanarGeometry::Delauney2D and rebuilds the faces from the non-ghost triangles. Each 2D point
 * keeps its mesh vertex index for that mapping. ReTriangulate runs it along triDirection, then
 * filters the faces and recomputes the bounds.
 */
#include "Delauney/Delauney2D.h"

#include <algorithm>
#include <cmath>

#include "Delauney/PlanarGeometry.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"

void (*dl_RenderModeHook)(int renderMode) = nullptr;

bool Delauney2D(CTriangleMesh& mesh, const CVec3& dir, int extra) {
  pbarStatus_Init("Reserving memory...", 1);
  fe_Get().ProcessEvents();
  CBasic2Dpred_Rob& pred = dl_Predicates();
  pred.robust = reg_Get(regkey::Robust, false);

  // Projection frame: n looks back against dir; u zeroes n's smallest component.
  CVec3 n = -dir;
  const double len = n.Length();
  n = len == 0.0 ? CVec3(0, 0, 1) : n / len;
  const double x2 = n.x * n.x, y2 = n.y * n.y, z2 = n.z * n.z;
  CVec3 u;
  // Zeroing the component where n is smallest keeps u far from zero length; for n = (0,0,1), u is
  // (0,-1,0) and v = n x u = (1,0,0).
  if (x2 <= y2 && x2 <= z2)
    u = CVec3(0, -n.z, n.y);
  else if (y2 <= z2)
    u = CVec3(-n.z, 0, n.x);
  else
    u = CVec3(-n.y, n.x, 0);
  u = u.Normalized();
  const CVec3 v = n.Cross(u).Normalized();

  const int count = mesh.VertexCount();
  PlanarGeometry::CTriangleMesh2 work;
  work.vertices.reserve(static_cast<std::size_t>(count));
  work.ReserveTriangles(static_cast<std::size_t>(2.05 * count) +
                        static_cast<std::size_t>(std::max(extra, 0)));

  pbarStatus_Init("Initializing Delauney...", count);
  const int every = count / 50 + 1;
  double maxCoord = 0.0;
  // Filled from the last vertex down, so when projected points coincide, the planar sort keeps the
  // one with the highest mesh index.
  for (int i = count - 1, done = 0; i >= 0; --i, ++done) {
    const CVec3& p = mesh.vertices[static_cast<std::size_t>(i)].pos;
    const double px = p.Dot(u), py = p.Dot(v);
    work.vertices.push_back({px, py, i});
    maxCoord = std::max(maxCoord, std::max(std::fabs(px), std::fabs(py)));
    if (done % every == 0) pbarStatus_Position(done);
  }
  pred.maxCoord = maxCoord;

  pbarStatus_Init(
      pred.robust ? "Robust Delauney 2D triangulation..." : "Delauney 2D triangulation...",
      2 * count);
  pbarStatus_Position(count);
  fe_Get().ProcessEvents();

  // True means cancelled or failed; the old faces are kept.
  if (PlanarGeometry::Delauney2D(work)) {
    pbarStatus_Term();
    return true;
  }

  mesh.faces.clear();
  mesh.faces.reserve(work.triangles.size());
  for (const PlanarGeometry::CTri2* t : work.triangles)
    if (!t->IsGhost()) mesh.AddFace(t->corner[0]->index, t->corner[1]->index, t->corner[2]->index);
  // Face lists are emptied here and rebuilt from the new faces.
  for (CVertex& vx : mesh.vertices) vx.faceList.clear();
  pbarStatus_Term();
  mesh.CDUpdateVertexFaceList();
  if (dl_RenderModeHook) dl_RenderModeHook(4);
  mesh.CalcMinMax();
  return false;
}

bool CTriangleMesh::ReTriangulate() {
  if (Delauney2D(*this, triDirection, 0)) return true;
  FilterFaces();
  CalcMinMax();
  return false;
}
