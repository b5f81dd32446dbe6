#pragma once
// Small helpers the surface generators share: plain triangle lists, every triangle with its
// own three vertices, finished with box, normals and face lists.
#include <algorithm>
#include <cstddef>

#include "TriMesh/TriangleMesh.h"
#include "model/Base.h"

// A new empty mesh in the state the constructor gives. Rebuilding the model on every
// keystroke would otherwise hand tens of megabytes back to the system and fault them in
// again each time, so the arrays of released meshes are kept for reuse on this thread.
CTriangleMesh* mb_NewMesh();
// Destroys the mesh (null is fine) and returns null for the pointer slot; its arrays are
// kept for reuse. (The slots sit misaligned in the packed record, so no reference to them.)
[[nodiscard]] CTriangleMesh* mb_Release(CTriangleMesh* mesh);
// Frees the kept arrays.
void mb_DropSpares();
// The next mb_NewMesh on this thread returns `mesh`, one made by mb_NewMesh on another thread:
// a job that builds a mesh for that thread reuses the arrays that thread kept.
void mb_Provide(CTriangleMesh* mesh);
// The provided mesh if no mb_NewMesh on this thread took it, else null; provides none after.
[[nodiscard]] CTriangleMesh* mb_Unprovided();

inline void mb_Reserve(CTriangleMesh& mesh, size_t faces) {
  mesh.faces.reserve(mesh.faces.size() + faces);
  mesh.vertices.reserve(mesh.vertices.size() + 3 * faces);
}

inline void mb_AddTriangle(CTriangleMesh& mesh, const CVec3& a, const CVec3& b, const CVec3& c) {
  CFace3 f;
  f.v[0] = mesh.InsertVertex(a);
  f.v[1] = mesh.InsertVertex(b);
  f.v[2] = mesh.InsertVertex(c);
  f.flags = 0;
  mesh.faces.push_back(f);
}

// The channel's colour (read field by field: the record is packed).
inline void mb_SetColor(CTriangleMesh& mesh, const CHANNEL& channel) {
  for (int i = 0; i < 4; ++i) mesh.color[i] = channel.color[i];
}

inline void mb_CopyColor(CTriangleMesh& to, const CTriangleMesh& from) {
  for (int i = 0; i < 4; ++i) to.color[i] = from.color[i];
}

// Move by (0, 0, dz) followed by ApplyTransformation, in one pass for the identity-matrix
// meshes the generators make: the same positions, normals and box (seeded as
// ApplyTransformation seeds it), without the general matrix product per vertex.
inline void mb_PlaceZ(CTriangleMesh& mesh, double dz) {
  static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool plain = true;
  for (int i = 0; i < 16; ++i) plain = plain && mesh.matrix[i] == identity[i];
  if (!plain) {
    mesh.Move(CVec3(0.0, 0.0, dz));
    mesh.ApplyTransformation();
    return;
  }
  CVec3 lo(123456789, 123456789, 123456789), hi(-123456789, -123456789, -123456789);
  for (CVertex& v : mesh.vertices) {
    v.pos.z += dz;
    vec_WidenBox(lo, hi, v.pos);
  }
  mesh.bbMin = lo;
  mesh.bbMax = hi;
}

inline void mb_Finish(CTriangleMesh& mesh) {
  mesh.CalcMinMax();
  mesh.CDUpdateVertexFaceList();
}
