#include "verify/PartDistance.h"

#include <algorithm>
#include <cmath>

#include "core/Jobs.h"
#include "geometry/SegmentDistance.h"

namespace {

// Grids up to this many cells are filled by several threads, each with counts of its own.
constexpr size_t kMaxRunCells = size_t{1} << 20;
// Fewer triangles are not worth a thread.
constexpr size_t kRunTriangles = 4096;

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Whether the segment passes through the triangle.
bool SegmentCrosses(const CVec3& p, const CVec3& q, const VERIFY_TRI& t) {
  const CVec3 e1 = t[1] - t[0], e2 = t[2] - t[0], dir = q - p;
  const CVec3 h = dir.Cross(e2);
  const double det = e1.Dot(h);
  if (std::fabs(det) < 1e-14 * (e1.Length() * e2.Length() * dir.Length() + 1e-300)) return false;
  const double inv = 1.0 / det;
  const CVec3 s = p - t[0];
  const double u = s.Dot(h) * inv;
  if (u < 0.0 || u > 1.0) return false;
  const CVec3 qv = s.Cross(e1);
  const double v = dir.Dot(qv) * inv;
  if (v < 0.0 || u + v > 1.0) return false;
  const double w = e2.Dot(qv) * inv;
  return w >= 0.0 && w <= 1.0;
}

double PointSegment(const CVec3& p, const CVec3& a, const CVec3& b) {
  const CVec3 d = b - a;
  const double dd = d.Dot(d);
  const double t = dd > 0.0 ? Clamp01((p - a).Dot(d) / dd) : 0.0;
  return (p - (a + d * t)).Length();
}

}  // namespace

double verify_SegmentTriangle(const CVec3& p, const CVec3& q, const VERIFY_TRI& t) {
  // Both ends over the face and on one side of it (the usual case of a ball over the
  // surface): the distance falls linearly along the segment, so an end is the nearest point.
  const CVec3 e1 = t[1] - t[0], e2 = t[2] - t[0], n = e1.Cross(e2);
  const double nn = n.Dot(n);
  if (nn > 1e-24) {
    const double sp = n.Dot(p - t[0]), sq = n.Dot(q - t[0]);
    auto over = [&](const CVec3& x, double s) {
      const CVec3 w = x - n * (s / nn) - t[0];
      const double u = n.Dot(w.Cross(e2)) / nn, v = n.Dot(e1.Cross(w)) / nn;
      return u >= 0.0 && v >= 0.0 && u + v <= 1.0;
    };
    if (sp * sq > 0.0 && over(p, sp) && over(q, sq))
      return std::min(std::fabs(sp), std::fabs(sq)) / std::sqrt(nn);
  }
  if (SegmentCrosses(p, q, t)) return 0.0;
  const CVec3 dp = p - geo_NearestOnTriangle(p, t[0], t[1], t[2]);
  const CVec3 dq = q - geo_NearestOnTriangle(q, t[0], t[1], t[2]);
  double best2 = std::min(dp.Dot(dp), dq.Dot(dq));
  for (int k = 0; k < 3; ++k)
    best2 = std::min(best2, geo_SegmentSegmentDist2(p, q, t[k], t[(k + 1) % 3]));
  return std::sqrt(best2);
}

CPartDistance::CPartDistance(std::vector<VERIFY_TRI> triangles, double cellSize, int jobs)
    : tris_(std::move(triangles)), cell_(cellSize > 0.0 ? cellSize : 1.0) {
  if (tris_.empty()) return;
  const size_t nt = tris_.size();
  if (nt < kRunTriangles) jobs = 1;
  jobs = std::max(1, jobs);
  bounds_.resize(nt);
  std::vector<CVec3> los(jobs, CVec3(1e300, 1e300, 1e300)),
      his(jobs, CVec3(-1e300, -1e300, -1e300));
  jobs_Run(jobs, [&](int job) {
    CVec3 &lo = los[job], &hi = his[job];
    // Job k takes the k-th of `jobs` consecutive runs of triangles.
    const auto [first, last] = jobs_Span(nt, job, jobs);
    for (size_t k = first; k < last; ++k) {
      const VERIFY_TRI& t = tris_[k];
      const CVec3 c = (t[0] + t[1] + t[2]) / 3.0;
      double r = 0.0;
      CVec3 tlo(1e300, 1e300, 1e300), thi(-1e300, -1e300, -1e300);
      for (const CVec3& v : t) {
        r = std::max(r, (v - c).Length());
        tlo = CVec3(std::min(tlo.x, v.x), std::min(tlo.y, v.y), std::min(tlo.z, v.z));
        thi = CVec3(std::max(thi.x, v.x), std::max(thi.y, v.y), std::max(thi.z, v.z));
      }
      lo = CVec3(std::min(lo.x, tlo.x), std::min(lo.y, tlo.y), std::min(lo.z, tlo.z));
      hi = CVec3(std::max(hi.x, thi.x), std::max(hi.y, thi.y), std::max(hi.z, thi.z));
      CVec3 n = (t[1] - t[0]).Cross(t[2] - t[0]);
      const double len = n.Length();
      n = len > 1e-12 ? n / len : CVec3();
      bounds_[k] = {c, r, tlo, thi, n, n.Dot(t[0])};
    }
  });
  CVec3 lo = los[0], hi = his[0];
  for (int j = 1; j < jobs; ++j) {
    lo = CVec3(std::min(lo.x, los[j].x), std::min(lo.y, los[j].y), std::min(lo.z, los[j].z));
    hi = CVec3(std::max(hi.x, his[j].x), std::max(hi.y, his[j].y), std::max(hi.z, his[j].z));
  }
  origin_ = lo;
  const double span[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  // Keep the grid within reason for a huge part: a coarser cell instead of millions of them.
  for (;;) {
    for (int a = 0; a < 3; ++a) n_[a] = static_cast<int>(span[a] / cell_) + 1;
    if (static_cast<double>(n_[0]) * n_[1] * n_[2] <= 4e6) break;
    cell_ *= 1.5;
  }
  const size_t cells = static_cast<size_t>(n_[0]) * n_[1] * n_[2];
  auto forCells = [&](const VERIFY_TRI& t, auto&& f) {
    int c0[3], c1[3];
    for (int a = 0; a < 3; ++a) {
      double mn = 1e300, mx = -1e300;
      for (const CVec3& v : t) {
        const double x = a == 0 ? v.x : (a == 1 ? v.y : v.z);
        mn = std::min(mn, x);
        mx = std::max(mx, x);
      }
      c0[a] = Cell(mn, a);
      c1[a] = Cell(mx, a);
    }
    for (int i = c0[0]; i <= c1[0]; ++i)
      for (int j = c0[1]; j <= c1[1]; ++j)
        for (int k = c0[2]; k <= c1[2]; ++k) f((static_cast<size_t>(i) * n_[1] + j) * n_[2] + k);
  };
  // Filled by runs of triangles, one a thread: a cell lists its triangles in ascending order,
  // as one thread would.
  jobs_FillBuckets(
      cells <= kMaxRunCells ? jobs : 1, nt, cells,
      [&](size_t k, auto&& visit) { forCells(tris_[k], visit); },
      [](size_t k) { return static_cast<uint32_t>(k); }, start_, items_);
}

int CPartDistance::Cell(double v, int axis) const {
  const double o = axis == 0 ? origin_.x : (axis == 1 ? origin_.y : origin_.z);
  const double c = std::floor((v - o) / cell_);
  if (!(c > 0.0)) return 0;
  return c >= n_[axis] - 1 ? n_[axis] - 1 : static_cast<int>(c);
}

double CPartDistance::SegmentDistance(const CVec3& a, const CVec3& b, double reach) const {
  if (tris_.empty()) return reach;
  // A triangle in several cells is met several times; the stamp skips it after the first.
  thread_local std::vector<uint32_t> stamp;
  thread_local uint32_t epoch = 0;
  if (stamp.size() != tris_.size()) {
    stamp.assign(tris_.size(), 0);
    epoch = 0;
  }
  if (++epoch == 0) {
    std::fill(stamp.begin(), stamp.end(), 0);
    epoch = 1;
  }
  const double lo[3] = {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach,
                        std::min(a.z, b.z) - reach};
  const double hi[3] = {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach,
                        std::max(a.z, b.z) + reach};
  const CVec3 o = origin_;
  const CVec3 top = o + CVec3(n_[0], n_[1], n_[2]) * cell_;
  if (hi[0] < o.x || hi[1] < o.y || hi[2] < o.z || lo[0] > top.x || lo[1] > top.y || lo[2] > top.z)
    return reach;
  double best = reach;
  const double sx0 = std::min(a.x, b.x), sx1 = std::max(a.x, b.x), sy0 = std::min(a.y, b.y),
               sy1 = std::max(a.y, b.y), sz0 = std::min(a.z, b.z), sz1 = std::max(a.z, b.z);
  const int i0 = Cell(lo[0], 0), i1 = Cell(hi[0], 0), j0 = Cell(lo[1], 1), j1 = Cell(hi[1], 1),
            k0 = Cell(lo[2], 2), k1 = Cell(hi[2], 2);
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j)
      for (int k = k0; k <= k1; ++k) {
        const size_t c = (static_cast<size_t>(i) * n_[1] + j) * n_[2] + k;
        for (uint32_t e = start_[c]; e < start_[c + 1]; ++e) {
          const uint32_t t = items_[e];
          if (stamp[t] == epoch) continue;
          stamp[t] = epoch;
          const SPHERE& s = bounds_[t];
          // The boxes first (cheap), then the bounding sphere, then the exact distance.
          const double gx = std::max({0.0, s.lo.x - sx1, sx0 - s.hi.x});
          const double gy = std::max({0.0, s.lo.y - sy1, sy0 - s.hi.y});
          const double gz = std::max({0.0, s.lo.z - sz1, sz0 - s.hi.z});
          if (gx * gx + gy * gy + gz * gz >= best * best) continue;
          if (PointSegment(s.centre, a, b) - s.radius >= best) continue;
          // Both ends on one side of the triangle's plane: never nearer than the plane.
          const double da = s.normal.Dot(a) - s.offset, db = s.normal.Dot(b) - s.offset;
          if (da * db > 0.0 && std::min(std::fabs(da), std::fabs(db)) >= best) continue;
          best = std::min(best, verify_SegmentTriangle(a, b, tris_[t]));
        }
      }
  return best;
}
