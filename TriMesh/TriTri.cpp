#include "TriMesh/TriTri.h"

#include <cmath>
#include <utility>

namespace {

// Volume sign of the tetrahedron: > 0 when d lies on the side of plane (a, b, c) that
// (b - a) x (c - a) points to.
inline double Orient3(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d) {
  return (b - a).Cross(c - a).Dot(d - a);
}

// Point where the edge from p (plane value dp) to q (plane value dq) meets the plane; the
// form is symmetric in p and q, so both faces of a shared edge get the same point.
inline CVec3 EdgePoint(const CVec3& p, double dp, const CVec3& q, double dq) {
  return (q * dp - p * dq) / (dp - dq);
}

struct Tri {
  CVec3 v[3];
  double d[3];  // plane values of the corners against the other triangle's plane
};

// Rotates t so that its first corner is alone on its side of the other plane, with that
// side positive: either d0 > 0 >= d1, d2 or d0 == 0 > d1, d2. Returns true when the other
// triangle's orientation has to be reversed for this (all plane values change sign).
bool Canonical(Tri& t) {
  int pos = 0, neg = 0;
  for (double x : t.d) {
    pos += x > 0;
    neg += x < 0;
  }
  int alone = 0;
  bool flip = false;
  auto find = [&t](int s) {
    for (int k = 0; k < 3; ++k)
      if ((t.d[k] > 0 ? 1 : t.d[k] < 0 ? -1 : 0) == s) return k;
    return 0;
  };
  if (pos == 1) {
    alone = find(1);
  } else if (pos == 2) {
    alone = neg == 1 ? find(-1) : find(0);
    flip = true;
  } else {  // no positive corner
    if (neg == 1) {
      alone = find(-1);
      flip = true;
    } else {
      alone = find(0);
    }
  }
  if (alone != 0) {
    Tri r = t;
    for (int k = 0; k < 3; ++k) {
      t.v[k] = r.v[(k + alone) % 3];
      t.d[k] = r.d[(k + alone) % 3];
    }
  }
  if (flip)
    for (double& x : t.d) x = -x;
  return flip;
}

// Reverses a triangle's orientation keeping its first corner.
void Reverse(Tri& t) {
  std::swap(t.v[1], t.v[2]);
  std::swap(t.d[1], t.d[2]);
}

// 2D helpers of the coplanar case, on the two axes that keep the plane from degenerating.
struct P2 {
  double x, y;
};
inline double Orient2(const P2& a, const P2& b, const P2& c) {
  return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
}
bool OnSegment(const P2& a, const P2& b, const P2& p) {
  return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= p.y &&
         p.y <= std::fmax(a.y, b.y);
}
bool SegmentsMeet(const P2& a, const P2& b, const P2& c, const P2& d) {
  const double o1 = Orient2(a, b, c), o2 = Orient2(a, b, d);
  const double o3 = Orient2(c, d, a), o4 = Orient2(c, d, b);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
    return true;
  return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) ||
         (o3 == 0 && OnSegment(c, d, a)) || (o4 == 0 && OnSegment(c, d, b));
}
bool Inside(const P2 (&t)[3], const P2& p) {
  const double a = Orient2(t[0], t[1], p), b = Orient2(t[1], t[2], p), c = Orient2(t[2], t[0], p);
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

}  // namespace

bool TriTri_Coplanar(const CVec3& p1, const CVec3& q1, const CVec3& r1, const CVec3& p2,
                     const CVec3& q2, const CVec3& r2, const CVec3& n) {
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  auto proj = [&](const CVec3& v) -> P2 {
    if (az >= ax && az >= ay) return {v.x, v.y};
    if (ay >= ax) return {v.z, v.x};
    return {v.y, v.z};
  };
  const P2 a[3] = {proj(p1), proj(q1), proj(r1)};
  const P2 b[3] = {proj(p2), proj(q2), proj(r2)};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (SegmentsMeet(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3])) return true;
  return Inside(a, b[0]) || Inside(b, a[0]);
}

int TriTri_Test(const CVec3& p1, const CVec3& q1, const CVec3& r1, const CVec3& p2, const CVec3& q2,
                const CVec3& r2, bool& coplanar, CVec3& s, CVec3& t) {
  coplanar = false;
  Tri a{{p1, q1, r1}, {Orient3(p2, q2, r2, p1), Orient3(p2, q2, r2, q1), Orient3(p2, q2, r2, r1)}};
  if ((a.d[0] > 0 && a.d[1] > 0 && a.d[2] > 0) || (a.d[0] < 0 && a.d[1] < 0 && a.d[2] < 0))
    return 0;
  Tri b{{p2, q2, r2}, {Orient3(p1, q1, r1, p2), Orient3(p1, q1, r1, q2), Orient3(p1, q1, r1, r2)}};
  if ((b.d[0] > 0 && b.d[1] > 0 && b.d[2] > 0) || (b.d[0] < 0 && b.d[1] < 0 && b.d[2] < 0))
    return 0;
  if (a.d[0] == 0 && a.d[1] == 0 && a.d[2] == 0) {
    coplanar = true;
    return TriTri_Coplanar(p1, q1, r1, p2, q2, r2, (q1 - p1).Cross(r1 - p1)) ? 1 : 0;
  }
  // First corners alone on the positive side of the other plane. Rotating a triangle keeps
  // its plane; reversing it (keeping the first corner) reverses its plane, which changes the
  // signs of the other triangle's values: Canonical has already negated them.
  if (Canonical(a)) Reverse(b);
  if (Canonical(b)) Reverse(a);
  const CVec3 &P1 = a.v[0], &Q1 = a.v[1], &R1 = a.v[2];
  const CVec3 &P2 = b.v[0], &Q2 = b.v[1], &R2 = b.v[2];
  // Along the line of the two planes, a covers [j, i] and b covers [k, l] with i on P1Q1,
  // j on P1R1, k on P2Q2, l on P2R2; each sign below orders two of those ends.
  if (Orient3(P1, Q1, P2, Q2) > 0) return 0;  // k beyond i
  if (Orient3(P1, R1, P2, R2) < 0) return 0;  // l before j
  // Start: the later of j and k; end: the earlier of i and l.
  s = Orient3(P1, R1, P2, Q2) > 0 ? EdgePoint(P2, b.d[0], Q2, b.d[1])
                                  : EdgePoint(P1, a.d[0], R1, a.d[2]);
  t = Orient3(P1, Q1, P2, R2) < 0 ? EdgePoint(P2, b.d[0], R2, b.d[2])
                                  : EdgePoint(P1, a.d[0], Q1, a.d[1]);
  return 1;
}

bool TriTri_Intersect(CVec3& p1, CVec3& q1, CVec3& r1, CVec3& p2, CVec3& q2, CVec3& r2, CVec3& s,
                      CVec3& t) {
  bool coplanar = false;
  CVec3 a, b;
  if (!TriTri_Test(p1, q1, r1, p2, q2, r2, coplanar, a, b) || coplanar) return false;
  s = a;
  t = b;
  return true;
}
