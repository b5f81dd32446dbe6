#include "geometry/Polyline.h"

int* div_Subcrv(const std::vector<DCRV3>& path, int& n) {
  n = 0;
  for (const DCRV3& p : path)
    if (p.flag & CRV_SUBCRV) ++n;
  int* starts = new int[n + 1];
  int k = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i].flag & CRV_SUBCRV) starts[k++] = static_cast<int>(i);
  starts[n] = static_cast<int>(path.size());
  return starts;
}

int div_RemovePointsOnLine(std::vector<DCRV3>& path) {
  const int N = static_cast<int>(path.size());
  if (N < 2) return 0;

  // Repeats: a point too close to the last kept one goes, unless flagged.
  int K = 1;
  for (int j = 1; j < N; ++j) {
    const DCRV3& cur = path[K - 1];
    const DCRV3& p = path[j];
    const double dx = p.x - cur.x, dy = p.y - cur.y, dz = p.z - cur.z;
    if (p.flag != 0 || dx * dx + dy * dy + dz * dz > 1e-6) path[K++] = p;
  }
  if (K < 3) {
    path.resize(K);
    return N - K;
  }

  // Exactly collinear points between their neighbours go; the neighbour before is taken from the
  // de-duplicated sequence even when it was dropped itself, so a straight run thins to its ends.
  DCRV3 prev = path[0];
  int out = 1;
  for (int j = 1; j <= K - 2; ++j) {
    const DCRV3 p = path[j];
    const DCRV3& next = path[j + 1];
    bool drop = false;
    if (p.flag == 0 && next.flag == 0) {
      const CVec3 a(prev.x - p.x, prev.y - p.y, prev.z - p.z);
      const CVec3 b(next.x - p.x, next.y - p.y, next.z - p.z);
      const CVec3 c = a.Cross(b);
      // Only a point between its neighbours: a path that turns back along its own line
      // (down and up again at one XY) must keep its turning point.
      drop = c.x == 0.0 && c.y == 0.0 && c.z == 0.0 && a.Dot(b) < 0.0;
    }
    if (!drop) path[out++] = p;
    prev = p;
  }
  path[out++] = path[K - 1];
  path.resize(out);
  return N - out;
}

bool div_LinesIntersect2(const CVec2& a1, const CVec2& a2, const CVec2& b1, const CVec2& b2,
                         CVec2& p) {
  const CVec2 d = a2 - a1;
  const double L = d.Length();
  if (L == 0.0) return false;
  const CVec2 u = d / L;
  const CVec2 e = b1 - b2;
  const double den = u.x * e.y - u.y * e.x;
  if (den == 0.0) return false;
  const CVec2 w = b1 - a1;
  const double t = (e.y * w.x - e.x * w.y) / den;
  const double s = (u.x * w.y - u.y * w.x) / den;
  if (t < 0.0 || t > L || s < 0.0 || s > 1.0) return false;
  p = b1 + (b2 - b1) * s;
  return true;
}
