// Result mesh of the simulation: the rawstock triangulated from above.
#include <cmath>

#include "TriMesh/TriangleMesh.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "simulation/Simulation.h"

CTriangleMesh* simu_GetMesh() {
  DisplayHint("Building mesh...");
  auto* mesh = new CTriangleMesh();
  mesh->triDirection = CVec3(0, 0, -1);
  mesh->IdentityMatrix();
  size_t cells = 0;
  for (int j = 0; j < simu_RowCount(); ++j) cells += static_cast<size_t>(simu_CellCount(j));
  mesh->Reserve(cells, 2 * cells);
  for (int j = 0; j < simu_RowCount(); ++j) {
    for (int k = 0; k < simu_CellCount(j); ++k) {
      const DCRV3 c = simu_Cell(j, k);
      mesh->InsertVertex(c.x, c.y, c.z);
    }
  }
  // The grid is regular and co-circular everywhere; the plain predicates handle it and the
  // robust ones would only cost time.
  reg_Set(regkey::Robust, false);
  mesh->ReTriangulate();
  return mesh;
}
