#pragma once
#include "TriMesh/IndexList.h"
#include "geometry/Vec.h"

struct CVertex {
  CVec3 pos;            // mesh (unplaced) coordinates
  CIndexList faceList;  // faces that have this vertex as a corner, ascending
  int flags = 0;        // bit 0: selected
  int merged = 0;       // marks a vertex merged away by RemoveDoubleVertices

  CVertex() = default;
  explicit CVertex(const CVec3& p) : pos(p) {}
};
