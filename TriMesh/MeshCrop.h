#pragma once
// Cutting a mesh along a plane and flattening it at a height: the milling layers must not
// see any of the surface above their top level.
#include "TriMesh/TriTri.h"
#include "TriMesh/TriangleMesh.h"
#include "geometry/Vec.h"

// Side of V against the plane through P with unit normal N, from s = (P - V).N rounded to
// 10 decimals: +1 on the side N points to, -1 on the other, 0 on the plane.
int plane_QIntersectVertex(CVec3& P, CVec3& N, CVec3& V);

// Face code 0..9 of the triangle A, B, C from the sides of its corners at 3 decimals:
// 0 all +1, 1 all -1, 2 all on the plane, 3 two +1 one 0, 4 one +1 two 0, 5 two -1 one 0,
// 6 one -1 two 0, 7 two +1 one -1, 8 two -1 one +1, 9 one each.
int plane_RRQIntersectFace(CVec3& P, CVec3& N, CVec3& A, CVec3& B, CVec3& C);

// Point of segment A-B on the plane (ends included). False, out untouched, when the segment
// is parallel to the plane or meets it outside.
bool plane_IntersectLine(CVec3& P, CVec3& N, CVec3& A, CVec3& B, CVec3& out);

// Adds the level line at `level` as vertices, lowers everything above it onto it and
// re-triangulates the mesh seen from above. Defined with the triangulation (Delauney/),
// which ReTriangulate needs.
void fm_FlattenMesh(CTriangleMesh* mesh, double level);
