#include "cam/ToolDef.h"

#include <cmath>

namespace {

double* g_radius = nullptr;
double* g_height = nullptr;
int g_count = 0;

constexpr double kPi = 3.14159265358979323846;

// Starts a new profile; false when the store is missing.
bool Begin() {
  g_count = 0;
  return g_radius != nullptr && g_height != nullptr;
}

void Add(double r, double h) {
  if (g_count >= TDEF_MAX_POINTS) return;
  g_radius[g_count] = r;
  g_height[g_count] = h;
  ++g_count;
}

TOOLDEF Current() {
  TOOLDEF t;
  t.radius = g_radius;
  t.height = g_height;
  t.count = g_count;
  return t;
}

// Number of chords over an arc of angle phi whose chord error stays within tol; -1 when the
// tolerance cannot be met by any chord (acos undefined) or the count overflows an int.
long ChordCount(double phi, double rho, double tol) {
  const double c = 1.0 - tol / rho;
  if (!(c >= -1.0 && c <= 1.0)) return -1;
  const double step = 2.0 * std::acos(c);
  if (!(step > 0.0)) return -1;
  const double n = std::ceil(phi / step);
  if (!(n < 1e9)) return -1;
  return static_cast<long>(n);
}

}  // namespace

void tdef_Init() {
  tdef_Term();
  g_radius = new double[TDEF_MAX_POINTS];
  g_height = new double[TDEF_MAX_POINTS];
  g_count = 0;
}

void tdef_Term() {
  delete[] g_radius;
  delete[] g_height;
  g_radius = nullptr;
  g_height = nullptr;
  g_count = 0;
}

TOOLDEF tdef_FlatEnd(double r, double ml) {
  if (!Begin()) return Current();
  // The corner is pushed out diagonally by the stock; the tip height stays.
  const double e = r + std::sqrt(2.0) * ml;
  if (!(e > 0.0)) return Current();
  Add(0.0, 0.0);
  Add(e, 0.0);
  return Current();
}

TOOLDEF tdef_BullNose(double r, double rc, double ml, double tol) {
  if (!Begin()) return Current();
  const double a = r + ml;
  const double f = rc + ml;
  if (!(a > 0.0) || !(f > 0.0)) return Current();
  const long n = ChordCount(kPi / 2.0, f, tol);
  if (n < 2 || n > 1000) return Current();
  Add(0.0, 0.0);
  for (long i = 0; i < n; ++i) {
    if (i == 0 && a == f) continue;  // a ball: would repeat the tip
    const double theta = -kPi / 2.0 + static_cast<double>(i) * (kPi / 2.0) / static_cast<double>(n);
    Add(std::cos(theta) * f + (a - f), std::sin(theta) * f + f);
  }
  Add(a, f);
  return Current();
}

TOOLDEF tdef_BallEnd(double r, double ml, double tol) { return tdef_BullNose(r, r, ml, tol); }

TOOLDEF tdef_ConicFlatEnd(double r, double R, double H, double ml) {
  if (!Begin()) return Current();
  const double a = r + ml;
  const double b = R + ml;
  if (!(a > 0.0) || !(b > 0.0) || !(H > 0.0) || a > b) return Current();
  Add(0.0, 0.0);
  Add(a, 0.0);
  Add(b, H);
  return Current();
}

TOOLDEF tdef_ConicBallEnd(double r, double R, double H, double ml, double tol) {
  if (!Begin()) return Current();
  if (!(H > 0.0)) return Current();
  const double rho = r + ml;
  if (!(rho > 0.0)) return Current();
  const double b = R + ml;
  if (!(b > 0.0)) return Current();
  // Cone tangent to the ball through the top point (b, H).
  const double d = H - rho;
  const double A = d * d + b * b;
  const double C = -2.0 * rho * b;
  const double D = rho * rho - d * d;
  const double disc = C * C - 4.0 * A * D;
  if (!(disc > 0.0)) return Current();
  const double s = (std::sqrt(disc) - C) / (2.0 * A);
  if (!(s >= -1.0 && s <= 1.0)) return Current();
  const double alpha = std::asin(s);
  // A top point inside the ball's reach would make the profile turn back inward.
  if (b < rho * std::sin(alpha) || H < rho - rho * std::cos(alpha)) return Current();
  const long n = ChordCount(alpha, rho, tol);
  if (n < 2 || n > 999) return Current();
  Add(0.0, 0.0);
  for (long i = 1; i < n; ++i) {
    const double theta = -kPi / 2.0 + static_cast<double>(i) * alpha / static_cast<double>(n);
    Add(std::cos(theta) * rho, std::sin(theta) * rho + rho);
  }
  Add(rho * std::sin(alpha), rho - rho * std::cos(alpha));
  Add(b, H);
  return Current();
}
