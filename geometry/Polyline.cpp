#include "geometry/Polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

double SegmentDistance2(const DCRV3& p, const DCRV3& a, const DCRV3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double px = p.x - a.x, py = p.y - a.y, pz = p.z - a.z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  double t = len2 > 0.0 ? (px * dx + py * dy + pz * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy, ez = pz - t * dz;
  return ex * ex + ey * ey + ez * ez;
}

}  // namespace

std::vector<DCRV3> div_Thin(const std::vector<DCRV3>& path, double tolerance) {
  const size_t n = path.size();
  if (n < 3) return path;
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  for (size_t i = 1; i < n; ++i)
    if (path[i].flag) keep[i] = keep[i - 1] = 1;
  const double tol2 = tolerance * tolerance;
  std::vector<std::pair<size_t, size_t>> stack;
  size_t runStart = 0;
  for (size_t i = 1; i < n; ++i) {
    if (!keep[i]) continue;
    stack.emplace_back(runStart, i);
    runStart = i;
    while (!stack.empty()) {
      const auto [a, b] = stack.back();
      stack.pop_back();
      if (b - a < 2) continue;
      double worst = -1.0;
      size_t at = a;
      for (size_t k = a + 1; k < b; ++k) {
        const double d2 = SegmentDistance2(path[k], path[a], path[b]);
        if (d2 > worst) worst = d2, at = k;
      }
      // NaN coordinates compare false and are kept.
      if (!(worst <= tol2)) {
        keep[at] = 1;
        stack.emplace_back(a, at);
        stack.emplace_back(at, b);
      }
    }
  }
  std::vector<DCRV3> out;
  out.reserve(static_cast<size_t>(std::count(keep.begin(), keep.end(), 1)));
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(path[i]);
  return out;
}

std::vector<DCRV3> div_ThinTo(const std::vector<DCRV3>& path, size_t maxPoints) {
  if (path.size() <= maxPoints) return path;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
  for (const DCRV3& p : path) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k)
      if (std::isfinite(c[k])) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  const double diag = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
  if (!(diag > 0.0) || !std::isfinite(diag)) return div_Thin(path, 0.0);
  double tol = diag * 1e-4;
  std::vector<DCRV3> out = div_Thin(path, tol);
  // Past the box's diagonal every run is down to its ends; no tolerance keeps fewer.
  while (out.size() > maxPoints && tol < diag) out = div_Thin(path, tol *= 2.0);
  return out;
}
