/*
 * Builds the prebench block as two triangle meshes from the record: a top surface (a cone fanned
 * from an apex, or a roof with its ridge along X) and a cylinder that holds the side wall and the
 * bottom. b_SegmentCount decides how many equal segments the circle of radius R is split into.
 * b_RimLevel gives the height at which the top and the wall meet. b_MakeBase samples the circle
 * once and shares those points between both meshes, so their edges coincide.
 */
#include "model/Bench.h"

#include <cmath>
#include <vector>

#include "core/FrontEnd.h"
#include "model/Base.h"
#include "model/MeshBuild.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Each segment spans the angle acos(1 - tolerance / R). For R = 150 and tolerance 1 that is about
// 0.1155 rad, giving floor(54.4) = 54 segments. A tolerance of 0 divides by a zero angle, and the
// resulting infinite count is capped.
int b_SegmentCount(double R, double tolerance) {
  if (!std::isfinite(R)) return 0;
  const double n = std::floor(2.0 * kPi / std::acos(1.0 - tolerance / R));
  if (!(n >= 1.0)) return 0;  // NaN (tolerance above 2R, R <= 0) and below 1
  if (!(n <= B_MAX_SEGMENTS)) return B_MAX_SEGMENTS;
  return static_cast<int>(n);
}

// Example with D = 100: full puts the rim at the pipe's bottom, -50; three-quarter at -25; the
// default (channel height) at 50 - channelHeight, so a channel height of 30 gives 20.
double b_RimLevel(const BASE& base) {
  const double D = base.outletDiameter;
  switch (base.channelType) {
    case CT_Full: return -0.5 * D;
    case CT_Half: return 0.0;
    case CT_ThreeQuarter: return -0.25 * D;
    default: return 0.5 * D - base.channelHeight;
  }
}

bool b_MakeBase(BASE& base, double tolerance) {
  double alpha = 0.0, w = 0.0;
  // A plain channel keeps alpha and w at 0, which gives a flat top at rim level and a wall of no
  // height.
  if (base.type != BT_Channel) {
    alpha = b_ApexAngle(base) / 180.0 * kPi;
    w = base.height;
  }
  const double R = base.radius;
  const int n = b_SegmentCount(R, tolerance);
  std::vector<double> theta(n + 1);
  // There are n + 1 angles from 0 to 2π; the last repeats the first point so the ring closes.
  for (int i = 0; i <= n; ++i) theta[i] = (static_cast<double>(i) / n) * 360.0 / 180.0 * kPi;
  const double h = std::tan(alpha) * R;
  const double c = b_RimLevel(base);
  auto P = [&](int i, double z) {
    return CVec3(R * std::cos(theta[i]), R * std::sin(theta[i]), z);
  };

  base.surface = mb_Release(base.surface);
  base.cylinder = mb_Release(base.cylinder);
  auto* surface = mb_NewMesh();
  base.surface = surface;

  if (base.type == BT_WireExport) base.baseShape = BS_RoofTop;
  if (base.baseShape == BS_Cone) {
    // The apex is held off the rim: a position of 1 or more becomes 0.999 of R along +X.
    const double p = base.apexPosition < 1.0 ? base.apexPosition : 0.999;
    const CVec3 A(p * R, 0.0, c + h);
    mb_Reserve(*surface, n);
    for (int i = 0; i < n; ++i) mb_AddTriangle(*surface, A, P(i, c), P(i + 1, c));
  } else if (base.baseShape == BS_RoofTop) {
    mb_Reserve(*surface, 4 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double t0 = theta[i], t1 = theta[i + 1];
      const CVec3 B0 = P(i, c), B1 = P(i + 1, c);
      // The roof edge drops from c + h on the X axis to c at ±90°; at 30° it sits at c + h/2. G0
      // and G1 lie on the ridge (y = 0) at full height.
      const CVec3 T0(R * std::cos(t0), R * std::sin(t0), c + h * (1.0 - std::fabs(std::sin(t0))));
      const CVec3 T1(R * std::cos(t1), R * std::sin(t1), c + h * (1.0 - std::fabs(std::sin(t1))));
      const CVec3 G0(R * std::cos(t0), 0.0, c + h), G1(R * std::cos(t1), 0.0, c + h);
      mb_AddTriangle(*surface, B0, T1, T0);
      mb_AddTriangle(*surface, B0, B1, T1);
      mb_AddTriangle(*surface, T0, G1, G0);
      mb_AddTriangle(*surface, T0, T1, G1);
    }
  } else {
    // The surface stays as an empty finished mesh and the cylinder stays null; MakeSurface stops
    // on this true result before it reads the cylinder.
    eah_Message("Unknown Base Type");
    mb_Finish(*surface);
    return true;
  }

  auto* cylinder = mb_NewMesh();
  base.cylinder = cylinder;
  mb_CopyColor(*cylinder, *surface);
  mb_Reserve(*cylinder, 3 * static_cast<size_t>(n));
  // The wall runs from the rim down by the block height w, and the bottom is a fan to the centre
  // point below.
  const double zb = c - w;
  for (int i = 1; i <= n; ++i) {
    mb_AddTriangle(*cylinder, P(i - 1, zb), P(i, zb), P(i, c));
    mb_AddTriangle(*cylinder, P(i - 1, zb), P(i, c), P(i - 1, c));
  }
  const CVec3 C(0.0, 0.0, zb);
  for (int j = 0; j < n; ++j) mb_AddTriangle(*cylinder, C, P(j + 1, zb), P(j, zb));
  mb_Finish(*cylinder);
  mb_Finish(*surface);
  return false;
}
