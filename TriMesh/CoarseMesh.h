#pragma once
// A coarse stand-in of a mesh for drawing while the view moves: the vertices are snapped
// together by a grid (vertex clustering), faces that collapse to a line or a point go and
// duplicates go. The shape stays within one grid cell's diagonal of the original.
#include <array>
#include <cstddef>
#include <vector>

#include "geometry/Vec.h"

class CTriangleMesh;

struct COARSE_MESH {
  std::vector<CVec3> pos;               // mesh (unplaced) coordinates, like CVertex::pos
  std::vector<std::array<int, 3>> tri;  // corners in the winding of the faces they come from
  double cell = 0.0;                    // edge of the grid cell the vertices were snapped to
};

// At most `maxFaces` faces (fewer when the mesh is smaller than that: then it is copied as
// it is, cell 0). The grid is made coarser until the budget holds.
COARSE_MESH mesh_Coarse(const CTriangleMesh& mesh, size_t maxFaces);
