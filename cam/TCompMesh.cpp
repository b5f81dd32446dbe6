/*
 * Turns a mesh into three corner positions per face, in face order, after baking its placement,
 * and hands them with the mesh bounds to the search-structure builder; an already built grid
 * returns false, and a null mesh builds from no corners.
 */
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/TComp.h"

bool TComp_srfBuildSearchStructure(CTriangleMesh* mesh, double zFloor) {
  if (TComp_srfGridInfo().built) return false;
  if (mesh == nullptr) return TComp_srfBuildSearchStructure(std::vector<CVec3>(), zFloor);
  // The workers read placed positions; bake the placement once.
  mesh->ApplyTransformation();
  std::vector<CVec3> corners;
  corners.reserve(mesh->faces.size() * 3);
  const int nv = static_cast<int>(mesh->vertices.size());
  for (const CFace3& f : mesh->faces)
    for (int c = 0; c < 3; ++c) {
      const int v = f.v[c];
      // A corner whose index is out of range becomes the origin, so the list still holds exactly
      // three points per face.
      corners.push_back(v >= 0 && v < nv ? mesh->vertices[v].pos : CVec3());
    }
  return TComp_srfBuildSearchStructure(std::move(corners), mesh->bbMin, mesh->bbMax, zFloor);
}
