/*
 * Thins a point path by curvature, in chunks of up to 5000 points, each with its own arc length
 * measured from zero. Every interior point gets cubic least-squares fits of x, y and z against arc
 * length over a window reaching about fitLength on each side. Its curvature times the step to it
 * is added up, and the point is kept when that sum passes maxAngle or the path since the last
 * point kept by this test passes maxLength. Piece starts, marked points, the points just before a
 * piece start and each chunk's first and last point are always kept. Kept points collect in a
 * separate buffer and are then copied to the front of the input.
 */
#include "cam/Kappa.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/FrontEnd.h"
#include "geometry/Matrix.h"

namespace {

// Chunk borders restart the sums, and both ends of every chunk are kept: a 12000-point path always
// keeps points 0, 4999, 5000, 9999, 10000 and 11999.
constexpr int kChunk = 5000;

// The fit runs in a parameter centred on si and scaled to the window: the same cubic as a fit
// in raw arc length (curvature does not depend on an affine change of parameter), but the
// normal equations stay well conditioned far along a long path. x, y and z share the
// parameter, so one set of normal equations serves all three.
template <class T>
bool FitCubics(const T* s, const T* const (&v)[3], int start, int c, double si, double scale,
               double (&d1)[3], double (&d2)[3]) {
  // sum[e] is the sum of t^e for e from 0 to 6, the entries of the 4x4 normal matrix of a cubic;
  // rhs[q][e] is the sum of t^e times the q-th coordinate.
  double sum[7] = {0, 0, 0, 0, 0, 0, 0};
  double rhs[3][4] = {};
  for (int j = start; j < start + c; ++j) {
    const double t = (static_cast<double>(s[j]) - si) / scale;
    const double val[3] = {static_cast<double>(v[0][j]), static_cast<double>(v[1][j]),
                           static_cast<double>(v[2][j])};
    double p = 1.0;
    for (int e = 0; e < 7; ++e) {
      sum[e] += p;
      if (e < 4)
        for (int q = 0; q < 3; ++q) rhs[q][e] += p * val[q];
      p *= t;
    }
  }
  // Each row holds the normal matrix in columns 0 to 3 and the right-hand sides of x, y and z in
  // columns 4 to 6.
  double a[10][11] = {};
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) a[r][col] = sum[r + col];
    for (int q = 0; q < 3; ++q) a[r][4 + q] = rhs[q][r];
  }
  double coef[3][4] = {};
  // A true return from the solver is taken as a singular system and reported as failure.
  if (mat_solveColumns(a, 4, 3, &coef[0][0])) return true;
  // Derivatives at t = 0, back in arc length.
  for (int q = 0; q < 3; ++q) {
    // With t = (s - si) / scale, the chain rule gives dv/ds = c1 / scale and d2v/ds2 = 2 c2 /
    // scale^2 at t = 0.
    d1[q] = coef[q][1] / scale;
    d2[q] = 2.0 * coef[q][2] / (scale * scale);
  }
  return false;
}

template <class T>
bool Curvature(const T* s, const T* x, const T* y, const T* z, int start, int c, double si,
               double& kappa) {
  // A cubic needs at least four samples; false makes the caller keep the point.
  if (c < 4) return false;
  // scale is the farthest sample's distance from si; it stays 0 when every sample lies at si, and
  // no fit is possible then.
  double scale = 0.0;
  for (int j = start; j < start + c; ++j)
    scale = std::max(scale, std::fabs(static_cast<double>(s[j]) - si));
  if (!(scale > 0.0)) return false;
  double d1[3], d2[3];
  if (FitCubics(s, {x, y, z}, start, c, si, scale, d1, d2)) return false;
  const double x1 = d1[0], y1 = d1[1], z1 = d1[2], x2 = d2[0], y2 = d2[1], z2 = d2[2];
  // Curvature is |r' x r''| / |r'|^3; the fitted r' need not have unit length, so the full formula
  // is used.
  const double cx = y1 * z2 - z1 * y2;
  const double cy = z1 * x2 - x1 * z2;
  const double cz = x1 * y2 - y1 * x2;
  const double den = std::pow(x1 * x1 + y1 * y1 + z1 * z1, 1.5);
  const double k = std::sqrt(cx * cx + cy * cy + cz * cz) / den;
  // A stationary fit has no defined curvature: keep the point rather than poison the sum.
  if (!std::isfinite(k)) return false;
  kappa = k;
  return true;
}

// One chunk: s, x, y, z of n points; keep[i] receives the decision.
int ReduceChunk(const DCRV3* pts, int n, const KAPPA& kp, std::vector<char>& keep,
                std::vector<double>& s, std::vector<double>& x, std::vector<double>& y,
                std::vector<double>& z) {
  keep.assign(n, 0);
  // Chunks of six points or fewer are kept whole.
  if (n <= 6) {
    std::fill(keep.begin(), keep.end(), 1);
    return n;
  }
  s.resize(n);
  x.resize(n);
  y.resize(n);
  z.resize(n);
  for (int i = 0; i < n; ++i) {
    x[i] = pts[i].x;
    y[i] = pts[i].y;
    z[i] = pts[i].z;
    if (i == 0) {
      s[i] = 0.0;
    } else {
      const double dx = x[i] - x[i - 1], dy = y[i] - y[i - 1], dz = z[i] - z[i - 1];
      s[i] = s[i - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  double acc = 0.0, lastS = 0.0;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t fl = pts[i].flag;
    // The i == n - 1 test comes first, so pts[i + 1] is read only inside the chunk.
    if ((fl & CRV_SUBCRV) || (fl & CRV_MARK) || i == 0 || i == n - 1 ||
        (pts[i + 1].flag & CRV_SUBCRV)) {
      keep[i] = 1;
      ++kept;
      continue;
    }
    // The walk adds s[i] - s[j] for each earlier j and stops once the running total reaches
    // fitLength. With points 1 mm apart and fitLength 3, the totals are 1 and then 3, so start = i
    // - 2; if the total is never reached, start stays 0.
    int start = 0;
    if (i >= 2) {
      double sum = 0.0;
      for (int j = i - 1; j >= 1; --j) {
        sum += s[i] - s[j];
        if (sum >= kp.fitLength) {
          start = j;
          break;
        }
      }
    }
    // The same walk forward; in the 1 mm example the totals are 1 and 3, so end = i + 2. end stays
    // n when the total is never reached.
    int end = n;
    {
      double sum = 0.0;
      for (int k = i + 1; k <= n - 1; ++k) {
        sum += s[k] - s[i];
        if (sum >= kp.fitLength) {
          end = k;
          break;
        }
      }
    }
    // The 1 mm example spans only 5 points, so it is widened to start = i - 4 and end = i + 2,
    // which gives c = 7.
    if (end - start + 1 < 6) {
      start = std::max(start - 2, 0);
      end = std::min(start + 6, n - 1);
    }
    // end can be n, so c is capped to stay inside the chunk.
    const int c = std::min(end - start + 1, n - start);
    double kappa = 0.0;
    // A point without a curvature is kept and adds nothing to acc.
    if (!Curvature(s.data(), x.data(), y.data(), z.data(), start, c, s[i], kappa)) {
      keep[i] = 1;
      ++kept;
      continue;
    }
    // Curvature times step length approximates the angle turned over that step; i is at least 1
    // here, because point 0 was kept above.
    acc += kappa * (s[i] - s[i - 1]);
    if (acc > kp.maxAngle || s[i] - lastS > kp.maxLength) {
      keep[i] = 1;
      ++kept;
      acc = 0.0;
      lastS = s[i];
    }
  }
  return kept;
}

}  // namespace

// Double and float instances of the same template.
bool kappa_Curvature(const double* s, const double* x, const double* y, const double* z, int start,
                     int c, double si, double& kappa) {
  return Curvature(s, x, y, z, start, c, si, kappa);
}

bool kappa_Curvature(const float* s, const float* x, const float* y, const float* z, int start,
                     int c, double si, double& kappa) {
  return Curvature(s, x, y, z, start, c, si, kappa);
}

int KappaPath(DCRV3* points, int count, KAPPA* kappa, int mode) {
  // Null input or no points returns count unchanged, and a negative count returns 0.
  if (points == nullptr || kappa == nullptr || count <= 0) return count < 0 ? 0 : count;
  // Without working memory the points stay as they are.
  std::vector<DCRV3> out;
  // Reserving count up front means no later push_back reallocates; if the reservation fails,
  // nothing is reduced.
  try {
    out.reserve(count);
  } catch (const std::bad_alloc&) {
    return count;
  }
  if (mode == 1) pbarStatus_Init("Reducing data...", count);
  fe_Get().ProcessEvents();
  std::vector<char> keep;
  std::vector<double> s, x, y, z;
  int done = 0;
  while (done < count) {
    const int n = std::min(count - done, kChunk);
    // keep, s, x, y and z are reused from chunk to chunk.
    ReduceChunk(points + done, n, *kappa, keep, s, x, y, z);
    for (int i = 0; i < n; ++i)
      if (keep[i]) out.push_back(points[done + i]);
    done += n;
    if (mode == 1) pbarStatus_Position(done);
  }
  if (mode == 1) {
    pbarStatus_Position(count);
    pbarStatus_Term();
  }
  // Entries past out.size() keep their old values.
  std::copy(out.begin(), out.end(), points);
  return static_cast<int>(out.size());
}

bool KappaPath(std::vector<DCRV3>& path, KAPPA* kappa, int mode) {
  // null kappa returns true as well, with path unchanged.
  if (path.size() < 4 || kappa == nullptr) return true;
  std::vector<DCRV3> work;
  try {
    work = path;
  } catch (const std::bad_alloc&) {
    return false;  // left unchanged
  }
  // The in-place routine returns the full size when it has no working memory, so path then keeps
  // every point.
  const int kept = KappaPath(work.data(), static_cast<int>(work.size()), kappa, mode);
  work.resize(kept);
  path.swap(work);
  return false;
}
