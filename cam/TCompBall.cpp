#include "cam/TCompBall.h"

#include "geometry/SegmentDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Below this the tangency formula divides by almost nothing; the face is then as good as
// vertical, and its edges give the contact to within r times this.
constexpr double kFacetNz = 1e-8;

// Squared distance from p to the triangle abc of normal direction nn (not zero).
double PointTriangleDist2(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c,
                          const CVec3& nn) {
  // Inside the prism over the triangle the plane distance decides, else the nearest edge.
  const CVec3 ab = b - a, bc = c - b, ca = a - c;
  const bool in = nn.Dot(ab.Cross(p - a)) >= 0.0 && nn.Dot(bc.Cross(p - b)) >= 0.0 &&
                  nn.Dot(ca.Cross(p - c)) >= 0.0;
  if (in) {
    const double d = nn.Dot(p - a);
    return d * d / nn.Dot(nn);
  }
  return std::min({geo_SegmentSegmentDist2(p, p, a, b), geo_SegmentSegmentDist2(p, p, b, c),
                   geo_SegmentSegmentDist2(p, p, c, a)});
}

}  // namespace

bool ball_MoveStaysClear(const CVec3& p, const CVec3& q, const BALL_TRI& t, double lim) {
  if (t.n.x == 0.0 && t.n.y == 0.0 && t.n.z == 0.0) return false;
  // A margin far above the rounding of the nearest points keeps every answer of the exact
  // distance; only what it would also call clear is decided here.
  const double need = lim + 1e-7 * (1.0 + lim);
  const CVec3 d = q - p;
  const CVec3 e0 = p - geo_NearestOnTriangle(p, t.a, t.b, t.c);
  const double f0 = e0.Length();
  if (!(f0 > need)) return false;
  const double s0 = e0.Dot(d) / f0;  // slope at p, per whole move
  if (s0 >= 0.0) return true;        // moving away: never nearer than at p
  const CVec3 e1 = q - geo_NearestOnTriangle(q, t.a, t.b, t.c);
  const double f1 = e1.Length();
  if (!(f1 > need)) return false;
  const double s1 = e1.Dot(d) / f1;
  if (s1 <= 0.0) return true;  // still coming nearer at q: never nearer than at q
  // Below both tangents: the lowest the distance can be is where they meet.
  const double u = std::clamp((f1 - s1 - f0) / (s0 - s1), 0.0, 1.0);
  return f0 + s0 * u > need && f1 + s1 * (u - 1.0) > need;
}

void ball_Prepare(const CVec3& a, const CVec3& b, const CVec3& c, BALL_TRI& t) {
  t.a = a;
  t.b = b;
  t.c = c;
  CVec3 n = (b - a).Cross(c - a);
  const double len = n.Length();
  if (len > 0.0 && std::isfinite(len)) {
    n /= len;
    if (n.z < 0.0) n = -n;
  } else {
    n = CVec3();
  }
  t.n = n;
  t.facet = n.z > kFacetNz;
  const CVec3* v[3] = {&t.a, &t.b, &t.c};
  for (int e = 0; e < 3; ++e) {
    const CVec3 D = *v[(e + 1) % 3] - *v[e];
    const double L2 = D.x * D.x + D.y * D.y;
    const double Lh = std::sqrt(L2), L = D.Length();
    if (L2 > 0.0 && std::isfinite(L)) {
      t.invL2[e] = 1.0 / L2;
      t.k1[e] = D.z / (L * Lh);
      t.k2[e] = Lh / L;
    } else {
      t.invL2[e] = t.k1[e] = t.k2[e] = 0.0;
    }
  }
}

double ball_Centre(const BALL_TRI& t, double px, double py, double r) {
  const double r2 = r * r;
  if (t.facet) {
    // The ball rests on the plane where the normal through its centre meets it; when that
    // point lies in the face it is the highest contact of the whole face (the lift over the
    // plane is concave).
    const double x = px - r * t.n.x, y = py - r * t.n.y;
    auto side = [&](const CVec3& u, const CVec3& w) {
      return (w.x - u.x) * (y - u.y) - (w.y - u.y) * (x - u.x);
    };
    const double s0 = side(t.a, t.b), s1 = side(t.b, t.c), s2 = side(t.c, t.a);
    if ((s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0) || (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0))
      return t.a.z + (r - t.n.x * (px - t.a.x) - t.n.y * (py - t.a.y)) / t.n.z;
  }
  // Otherwise the highest contact lies on the border: a corner, or the point of an edge where
  // the ball rests on it.
  double best = -std::numeric_limits<double>::infinity();
  const CVec3* v[3] = {&t.a, &t.b, &t.c};
  for (int e = 0; e < 3; ++e) {
    const CVec3& A = *v[e];
    const CVec3& B = *v[(e + 1) % 3];
    const double wx = px - A.x, wy = py - A.y;
    const double d2 = wx * wx + wy * wy;
    if (d2 < r2) best = std::max(best, A.z + std::sqrt(r2 - d2));
    if (t.invL2[e] == 0.0) continue;  // a vertical edge: its top corner decides
    const double Dx = B.x - A.x, Dy = B.y - A.y;
    const double cr = Dx * wy - Dy * wx;
    const double b2 = cr * cr * t.invL2[e];
    if (!(b2 < r2)) continue;
    const double rp = std::sqrt(r2 - b2);
    const double ts = (wx * Dx + wy * Dy) * t.invL2[e] + rp * t.k1[e];
    if (ts > 0.0 && ts < 1.0) best = std::max(best, A.z + ts * (B.z - A.z) + rp * t.k2[e]);
  }
  return best;
}

double ball_SegmentTriangleDist2(const CVec3& p, const CVec3& q, const CVec3& a, const CVec3& b,
                                 const CVec3& c, bool ends) {
  const CVec3 nn = (b - a).Cross(c - a);
  const double edges =
      std::min({geo_SegmentSegmentDist2(p, q, a, b), geo_SegmentSegmentDist2(p, q, b, c),
                geo_SegmentSegmentDist2(p, q, c, a)});
  if (!(nn.Dot(nn) > 0.0)) return edges;
  // The nearest pair joins an end of the segment to the triangle or the segment to an edge,
  // unless the segment passes through the triangle.
  const double dp = nn.Dot(p - a), dq = nn.Dot(q - a);
  if ((dp < 0.0 && dq > 0.0) || (dp > 0.0 && dq < 0.0)) {
    const CVec3 x = p + (q - p) * (dp / (dp - dq));
    if (nn.Dot((b - a).Cross(x - a)) >= 0.0 && nn.Dot((c - b).Cross(x - b)) >= 0.0 &&
        nn.Dot((a - c).Cross(x - c)) >= 0.0)
      return 0.0;
  }
  if (!ends) return edges;
  return std::min({edges, PointTriangleDist2(p, a, b, c, nn), PointTriangleDist2(q, a, b, c, nn)});
}
