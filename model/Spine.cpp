/*
 * Builds the sampled centre line of an inlet channel, where each sample carries its running XY
 * length and pipe height. It also builds the point profile of a channel cross-section. The spine
 * is a quadratic curve between the inlet and outlet points. Profiles reuse one precomputed set of
 * arc directions for each draft angle.
 */
#include "model/Spine.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The running length adds the XY step from the previous sample. z is left at 0 and is set only
// once the total length is known.
void Append(std::vector<SPINE>& spine, double x, double y) {
  double len = 0.0;
  if (!spine.empty()) {
    const SPINE& p = spine.back();
    len = p.len + std::hypot(x - p.x, y - p.y);
  }
  spine.push_back({x, y, 0.0, len});
}

}  // namespace

bool ch_SpineTable(double R, double angleDeg, double D, double d, double h, bool straightPipe,
                   double inletPct, double outletPct, std::vector<SPINE>& spine) {
  spine.clear();
  const double phi = angleDeg / 180.0 * kPi;
  const double cs = std::cos(phi), sn = std::sin(phi);
  double a = 0.0, c = 0.0;
  if (straightPipe) {
    a = inletPct / 100.0 * R;
    c = outletPct / 100.0 * R;
  }
  if (inletPct == 100.0) {
    // Two straight lines through the centre; the drop is split evenly.
    spine.push_back({R * cs, R * sn, h, 0.0});
    spine.push_back({0.0, 0.0, 0.5 * h, R});
    spine.push_back({R, 0.0, 0.0, 2.0 * R});
    // The three samples lie 0, R and 2R along, so this returns true only when R is 0.
    return 2.0 * R == 0.0;
  }
  spine.reserve(104);
  Append(spine, R * cs, R * sn);
  const CVec2 p0((R - a) * cs, (R - a) * sn);
  const CVec2 p2(R - c, 0.0);
  if (a > 0.0) spine.push_back({p0.x, p0.y, 0.0, a});
  for (int i = 1; i <= 99; ++i) {
    const double w = i / 100.0;
    // This is a quadratic Bézier whose middle control point is the origin, so its middle term
    // drops out; for example, w = 0.5 gives (p0 + p2) / 4.
    const CVec2 q = p0 * ((1.0 - w) * (1.0 - w)) + p2 * (w * w);
    Append(spine, q.x, q.y);
  }
  if (c > 0.0) Append(spine, p2.x, p2.y);
  Append(spine, R, 0.0);

  const double L = spine.back().len;
  if (L == 0.0) return true;
  // The pipe falls linearly in running length so that at the outlet its top meets the
  // outlet pipe's top.
  const double A = 0.5 * D - 0.5 * d;
  // For example, the first sample (len 0) gets A - h and the last sample (len L) gets A.
  for (SPINE& s : spine) s.z = (A - h) + (s.len / L) * h;
  return false;
}

bool ch_SectionArc(double draftAngle, CH_SECTION_ARC& arc) {
  // NaN is refused as well: a profile of NaN points would reach the meshes.
  if (!(draftAngle < 90.0)) return true;
  const double t = draftAngle / 180.0 * kPi;
  arc.sinT = std::sin(t);
  arc.cosT = std::cos(t);
  arc.tanT = std::tan(t);
  for (int k = 1; k <= 49; ++k) {
    // The 49 angles split the arc from t to pi - t into 50 equal steps; at a draft of 0 they run
    // from pi/50 to 49pi/50.
    const double psi = t + (k / 50.0) * (kPi - 2.0 * t);
    arc.c[k - 1] = std::cos(psi);
    arc.s[k - 1] = std::sin(psi);
  }
  return false;
}

void ch_MakeCrossSection(const CH_SECTION_ARC& arc, double r, double b, double depth,
                         std::vector<CVec2>& profile) {
  const double w0 = (depth - (1.0 - arc.sinT) * r) * arc.tanT;
  profile.clear();
  profile.reserve(CH_PROFILE_POINTS);
  profile.emplace_back(r * arc.cosT + w0, r - depth - b);
  profile.emplace_back(r * arc.cosT, r * arc.sinT - b);
  for (int k = 0; k < 49; ++k) profile.emplace_back(r * arc.c[k], r * arc.s[k] - b);
  profile.emplace_back(-r * arc.cosT, r * arc.sinT - b);
  profile.emplace_back(-r * arc.cosT - w0, r - depth - b);
}

bool ch_MakeCrossSection(double r, double b, double draftAngle, double depth,
                         std::vector<CVec2>& profile) {
  CH_SECTION_ARC arc;
  if (ch_SectionArc(draftAngle, arc)) return true;
  ch_MakeCrossSection(arc, r, b, depth, profile);
  return false;
}

double ch_BlendRadius(double a, double b, double t, double total) {
  // The radius changes linearly from a to b; for example, a = 2, b = 4, t = 1 and total = 4 give
  // 2.5.
  return a + (b - a) * (t / total);
}
