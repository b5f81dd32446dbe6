#pragma once
// Delaunay triangulation of a mesh's vertices as seen along a direction.
#include "TriMesh/TriangleMesh.h"
#include "geometry/Vec.h"

// Replaces the faces of `mesh` by the Delaunay triangulation of its vertices projected along
// `dir` (faces counter-clockwise seen against dir). `extra` enlarges the triangle reservation
// (callers pass 0). True = cancelled with ESC or failed; the faces are then left as they were.
// Vertices with the same projected position except one take part in no face.
bool Delauney2D(CTriangleMesh& mesh, const CVec3& dir, int extra);

// Called with 4 (filled triangles) after a successful triangulation, so that the view shows
// the new faces filled. A no-op until the view installs it.
extern void (*dl_RenderModeHook)(int renderMode);
