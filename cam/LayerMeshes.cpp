/*
 * Cuts a base's meshes to one layer and moves them down by lo, so the layer starts at z = 0, then
 * rebuilds the base's box from the meshes. A rooftop surface is cropped at the plane z = hi and
 * clamped to hi, a cone surface goes through fm_FlattenMesh, and any other surface is only
 * shifted; the cylinder and the channel meshes are clamped to hi.
 */
#include <algorithm>
#include <cfloat>

#include "TriMesh/MeshCrop.h"
#include "TriMesh/TriangleMesh.h"
#include "cam/BasePaths.h"
#include "model/Base.h"

namespace {

// Lowers every vertex above hi onto hi.
void LowerTo(CTriangleMesh& m, double hi) {
  for (CVertex& v : m.vertices) {
    if (v.pos.z > hi) v.pos.z = hi;
  }
}

// The bounds are recomputed after the move, since Widen reads bbMin and bbMax.
void Shift(CTriangleMesh& m, double lo) {
  m.Move(CVec3(0.0, 0.0, -lo));
  m.CalcMinMax();
}

void Widen(const CTriangleMesh* m, CVec3& lo, CVec3& hi) {
  if (!m) return;
  vec_WidenBox(lo, hi, m->bbMin);
  vec_WidenBox(lo, hi, m->bbMax);
}

}  // namespace

void bf_FlattenLayerMesh(const BASE& b, CTriangleMesh& m, bool surface, double lo, double hi) {
  if (surface) {
    if (b.baseShape == BS_RoofTop) {
      CVec3 P(0.0, 0.0, hi), N(0.0, 0.0, -1.0);
      m.crop_ToPlane(P, N);
      // Face and vertex flags and both selection counts are zeroed after the crop.
      for (CFace3& f : m.faces) f.flags = 0;
      for (CVertex& v : m.vertices) v.flags = 0;
      m.nSelectedFaces = 0;
      m.nSelectedVertices = 0;
      LowerTo(m, hi);
    } else if (b.baseShape == BS_Cone) {
      fm_FlattenMesh(&m, hi);
    }
  } else {
    LowerTo(m, hi);
  }
  Shift(m, lo);
}

void bf_LayerBox(BASE& b) {
  // The box starts inverted; with no mesh it stays inverted, and mn.x > mx.x then leaves b.min and
  // b.max as they were.
  CVec3 mn(DBL_MAX, DBL_MAX, DBL_MAX), mx(-DBL_MAX, -DBL_MAX, -DBL_MAX);
  Widen(b.surface, mn, mx);
  Widen(b.cylinder, mn, mx);
  for (const CHANNEL& c : b.channel) Widen(c.mesh, mn, mx);
  if (mn.x <= mx.x) {
    b.min = mn;
    b.max = mx;
  }
}

void bf_FlatenMeshes(BASE& b, double lo, double hi) {
  if (b.surface) bf_FlattenLayerMesh(b, *b.surface, true, lo, hi);
  if (b.cylinder) bf_FlattenLayerMesh(b, *b.cylinder, false, lo, hi);
  for (CHANNEL& c : b.channel)
    if (c.mesh) bf_FlattenLayerMesh(b, *c.mesh, false, lo, hi);
  bf_LayerBox(b);
}
