/*
 * Sweeps channel cross-sections along a spine into a triangle mesh. ch_PlaceSection turns a 2D
 * profile into a 3D ring at one spine sample, and ch_JoinSections stitches consecutive rings
 * together with two triangles per profile step. ch_MakeChannelSurface runs these from the first
 * sample to the last, growing the radius toward the outlet when blending. ch_MakeDeadEndSurface
 * builds a straight run along +X plus a half-turned rounded end. Both generators return true when
 * they stop early.
 */
#include "model/Channel.h"

#include <cmath>

#include "model/Base.h"
#include "model/MeshBuild.h"

void ch_PlaceSection(const std::vector<CVec2>& profile, double sx, double sy, double sz, CVec2 t,
                     std::vector<CVec3>& ring) {
  ring.clear();
  ring.reserve(profile.size());
  // The profile's x goes along (t.y, -t.x), the right-hand normal of travel: for t = (1, 0), a
  // point with x = 5 lands 5 toward -Y.
  for (const CVec2& p : profile) ring.emplace_back(sx + p.x * t.y, sy - p.x * t.x, sz + p.y);
}

void ch_JoinSections(CTriangleMesh* mesh, const std::vector<CVec3>& a,
                     const std::vector<CVec3>& b) {
  // Only the first |a| points of b are used. A null mesh, a ring of fewer than two points or a
  // shorter b adds nothing.
  if (mesh == nullptr || a.size() < 2 || b.size() < a.size()) return;
  for (size_t i = 1; i < a.size(); ++i) {
    mb_AddTriangle(*mesh, a[i - 1], b[i], a[i]);
    mb_AddTriangle(*mesh, a[i - 1], b[i - 1], b[i]);
  }
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Unit XY direction from p to q; false when the step has no length in XY.
bool Direction(const SPINE& p, const SPINE& q, CVec2& t) {
  const CVec2 d(q.x - p.x, q.y - p.y);
  const double len = d.Length();
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  t = d / len;
  return true;
}

}  // namespace

bool ch_MakeChannelSurface(int k, BASE& base, double, double, std::vector<SPINE>& spine) {
  // Indices outside 0..9 return without touching any entry.
  if (k < 0 || k >= 10) return true;
  CHANNEL& C = base.channel[k];
  // The old mesh is released before any check, so every later failure leaves the entry without a
  // mesh.
  C.mesh = mb_Release(C.mesh);
  const size_t n = spine.size();
  if (n < 2) return true;
  const double m = 0.5 * C.diameter;
  const double e = 0.5 * base.outletDiameter;
  // len is the accumulated spine length; the last sample's value is the whole length used for
  // blending.
  const double L = spine[n - 1].len;
  const double depth = base.sectionWidth;

  CH_SECTION_ARC arc;
  std::vector<CVec2> profile;
  std::vector<CVec3> prev, ring;
  CVec2 t;
  // ch_SectionArc reports failure with true. The first ring faces along the first spine step.
  if (ch_SectionArc(base.draftAngle, arc) || !Direction(spine[0], spine[1], t)) return true;
  ch_MakeCrossSection(arc, m, 0.0, depth, profile);
  ch_PlaceSection(profile, spine[0].x, spine[0].y, spine[0].z, t, prev);

  auto* mesh = mb_NewMesh();
  mb_Reserve(*mesh, 104 * (n - 1));
  mb_SetColor(*mesh, C);
  C.mesh = mesh;

  for (size_t i = 1; i + 1 < n; ++i) {
    CVec2 tin, tout;
    if (!Direction(spine[i - 1], spine[i], tin) || !Direction(spine[i], spine[i + 1], tout)) {
      C.mesh = mb_Release(C.mesh);
      return true;
    }
    // The bisector of the two unit steps orients the ring at a bend. A step that reverses
    // direction cancels to zero length and fails.
    CVec2 dir = tin + tout;
    const double len = dir.Length();
    if (!(len > 0.0)) {
      C.mesh = mb_Release(C.mesh);
      return true;
    }
    dir = dir / len;
    double r = m;
    if (base.blend) {
      if (!base.constDiameter) {
        // The radius is linear in spine length, from m at the start to e at the end: m = 10 and e
        // = 20 at half the length gives 15.
        r = m + (e - m) * spine[i].len / L;
      } else if (i < 2) {
        r = m;
      } else if (i < n - 2) {
        r = m + (e - m) * (spine[i].len - spine[1].len) / (spine[n - 2].len - spine[1].len);
      } else {
        r = e;
      }
    }
    // Lowering by r - m keeps the arc tops of all sections m above the spine.
    ch_MakeCrossSection(arc, r, r - m, depth, profile);
    ch_PlaceSection(profile, spine[i].x, spine[i].y, spine[i].z, dir, ring);
    ch_JoinSections(mesh, prev, ring);
    prev.swap(ring);
  }

  if (!Direction(spine[n - 2], spine[n - 1], t)) {
    C.mesh = mb_Release(C.mesh);
    return true;
  }
  // When blending, the end ring uses the outlet radius e, lowered the same way as the others.
  if (base.blend)
    ch_MakeCrossSection(arc, e, e - m, depth, profile);
  else
    ch_MakeCrossSection(arc, m, 0.0, depth, profile);
  ch_PlaceSection(profile, spine[n - 1].x, spine[n - 1].y, spine[n - 1].z, t, ring);
  ch_JoinSections(mesh, prev, ring);
  mb_Finish(*mesh);
  return false;
}

bool ch_MakeDeadEndSurface(BASE& base, double, double) {
  const double D = base.deadEndDiameter;
  // A diameter of 0, a negative diameter or NaN returns before entry 0 is touched.
  if (!(D > 0.0)) return true;
  CHANNEL& C0 = base.channel[0];
  C0.mesh = mb_Release(C0.mesh);
  const double r = 0.5 * D, R = base.radius;
  // The section width follows the dead-end diameter, replacing the value MakeSurface set.
  base.sectionWidth = D;
  std::vector<CVec2> profile;
  if (ch_MakeCrossSection(r, 0.0, base.draftAngle, D, profile)) return true;

  auto* mesh = mb_NewMesh();
  mb_Reserve(*mesh, 104 + 51 * 52);
  C0.mesh = mesh;
  std::vector<CVec3> a, b;
  // The straight part runs from the centre (x = 0) to the rim (x = R), with the profile's x mapped
  // to -Y as ch_PlaceSection does for t = (1, 0).
  for (const CVec2& p : profile) {
    a.emplace_back(0.0, -p.x, p.y);
    b.emplace_back(R, -p.x, p.y);
  }
  mb_SetColor(*mesh, C0);
  ch_JoinSections(mesh, a, b);

  // Rounded end: the half profile with x > 0 turned about the Z axis from +Y through -X;
  // the last ring lies one step past the half turn, inside the straight channel's start.
  const std::vector<CVec2> half(profile.begin(), profile.begin() + 27);
  auto ringAt = [&half](double alpha, std::vector<CVec3>& ring) {
    ring.clear();
    const double s = std::sin(alpha), c = std::cos(alpha);
    for (const CVec2& p : half) ring.emplace_back(-p.x * s, p.x * c, p.y);
  };
  ringAt(0.0, a);
  // There are 51 steps of π/50 each.
  for (int i = 1; i <= 51; ++i) {
    ringAt(i / 50.0 * kPi, b);
    ch_JoinSections(mesh, a, b);
    a.swap(b);
  }
  mb_Finish(*mesh);
  return false;
}
