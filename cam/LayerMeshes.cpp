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

void bf_FlatenMeshes(BASE& b, double lo, double hi) {
  if (CTriangleMesh* s = b.surface) {
    if (b.baseShape == BS_RoofTop) {
      CVec3 P(0.0, 0.0, hi), N(0.0, 0.0, -1.0);
      s->crop_ToPlane(P, N);
      for (CFace3& f : s->faces) f.flags = 0;
      for (CVertex& v : s->vertices) v.flags = 0;
      s->nSelectedFaces = 0;
      s->nSelectedVertices = 0;
      LowerTo(*s, hi);
    } else if (b.baseShape == BS_Cone) {
      fm_FlattenMesh(s, hi);
    }
    Shift(*s, lo);
  }
  if (b.cylinder) {
    LowerTo(*b.cylinder, hi);
    Shift(*b.cylinder, lo);
  }
  for (CHANNEL& c : b.channel) {
    if (!c.mesh) continue;
    LowerTo(*c.mesh, hi);
    Shift(*c.mesh, lo);
  }
  CVec3 mn(DBL_MAX, DBL_MAX, DBL_MAX), mx(-DBL_MAX, -DBL_MAX, -DBL_MAX);
  Widen(b.surface, mn, mx);
  Widen(b.cylinder, mn, mx);
  for (const CHANNEL& c : b.channel) Widen(c.mesh, mn, mx);
  if (mn.x <= mx.x) {
    b.min = mn;
    b.max = mx;
  }
}
