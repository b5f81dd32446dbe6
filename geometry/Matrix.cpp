/*
 * Builds and applies 4 x 4 column-major placement matrices held as double[16], and solves small
 * dense systems by elimination in place. Callers of mat_solve(n, x) first fill the shared g_system
 * through mat_SolverSystem. The solve destroys that system, so it is refilled before each use.
 */
#include "geometry/Matrix.h"

#include <cmath>
#include <cstddef>

namespace {
double g_system[10][11];
constexpr double kEps = 1e-8;
bool Negligible(double v) { return std::fabs(v) <= kEps; }
}  // namespace

void mat_Identity(double* m) {
  // Indices 0, 5, 10 and 15 form the diagonal.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void mat_Transform(const double* m, double x, double y, double z, double* out) {
  // m[12..14] is the translation column, so the point counts as (x, y, z, 1).
  out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
  out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void mat_Rotate(double angle, double ax, double ay, double az, double* m) {
  const double theta = angle / 180.0 * 3.141592653589793;
  const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
  const double x = ax, y = ay, z = az;
  const double r[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                          {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
                          {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
  // The translation column is rotated too, and the fourth row stays as it is.
  for (int col = 0; col < 4; ++col) {
    double* v = m + 4 * col;
    const double v0 = v[0], v1 = v[1], v2 = v[2];
    for (int row = 0; row < 3; ++row) v[row] = r[row][0] * v0 + r[row][1] * v1 + r[row][2] * v2;
  }
}

bool mat_solveColumns(double (&a)[10][11], int n, int m, double* x) {
  if (n <= 1) {
    for (int q = 0; q < m; ++q) x[q] = a[0][1 + q] / a[0][0];
    return false;
  }
  const int last = n + m - 1;  // the last right-hand column
  // Example: rows [2 4 | 6] and [1 3 | 5] are divided by their column-0 entries, and row 1 minus
  // row 0 leaves [0 1 | 2]. Back substitution then gives x1 = 2 and x0 = 3 - 2 * 2 = -1. Above the
  // last row each diagonal is 1, so no division is needed there.
  for (int k = 0; k <= n - 2; ++k) {
    for (int r = k; r < n; ++r) {
      const double p = a[r][k];
      if (Negligible(p)) continue;
      a[r][k] = 1.0;
      for (int c = k + 1; c <= last; ++c) a[r][c] /= p;
    }
    if (Negligible(a[k][k])) return true;
    for (int r = k + 1; r < n; ++r) {
      if (Negligible(a[r][k])) continue;
      for (int c = k; c <= last; ++c) a[r][c] -= a[k][c];
      bool allZero = true;
      for (int c = 0; c < n; ++c)
        if (!Negligible(a[r][c])) allZero = false;
      if (allZero) return true;
    }
  }
  for (int q = 0; q < m; ++q) {
    double* xq = x + static_cast<ptrdiff_t>(q) * n;
    xq[n - 1] = a[n - 1][n + q] / a[n - 1][n - 1];
    for (int r = n - 2; r >= 0; --r) {
      double sum = a[r][n + q];
      for (int k = r + 1; k < n; ++k) sum -= a[r][k] * xq[k];
      xq[r] = sum;
    }
  }
  return false;
}

bool mat_solve(double (&a)[10][11], int n, double* x) { return mat_solveColumns(a, n, 1, x); }

bool mat_solve(int n, double* x) { return mat_solve(g_system, n, x); }

double (&mat_SolverSystem())[10][11] { return g_system; }
