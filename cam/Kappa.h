#pragma once
// Curvature-based thinning of dense paths: straight or gently bent runs lose points, bends keep
// enough to describe them, and a point survives at least every maxLength of path.
#include <vector>

#include "geometry/Crv.h"

#pragma pack(push, 1)
struct KAPPA {
  double maxAngle;   // curvature integrated along the path (radians) before a point is kept
  double maxLength;  // path length (mm) before a point is kept
  double fitLength;  // reach of the fitting window on each side (mm)
};
#pragma pack(pop)
static_assert(sizeof(KAPPA) == 24, "KAPPA is three doubles");

// Replaces path by its kept points; true (path unchanged) when it has fewer than 4 points.
// mode 1 shows "Reducing data..." on the status bar.
bool KappaPath(std::vector<DCRV3>& path, KAPPA* kappa, int mode);
// Reduces count points in place; returns how many were kept (now at the front, unchanged).
int KappaPath(DCRV3* points, int count, KAPPA* kappa, int mode);

// Curvature at s = si of cubic least-squares fits x(s), y(s), z(s) over the samples
// start .. start + c - 1; false when a fit is singular. Thread-safe (local system).
bool kappa_Curvature(const double* s, const double* x, const double* y, const double* z, int start,
                     int c, double si, double& kappa);
bool kappa_Curvature(const float* s, const float* x, const float* y, const float* z, int start,
                     int c, double si, double& kappa);
