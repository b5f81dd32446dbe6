#include <algorithm>
#include <cmath>
#include <utility>

#include "cam/BasePaths.h"
#include "cam/Cnc.h"
#include "cam/PathPatterns.h"
#include "model/Base.h"
#include "model/Spine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Half angle, seen from the axis at radius R, of the arc that clears a pipe of diameter d
// leaving the prebench with the channel walls' draft.
double ExitHalfAngle(double H, double d, double drop, double draft, double toolRadius, double R) {
  const double w = H - d / 2.0 - drop;
  const double h = (2.0 * std::tan(draft) * w + d + 2.0 * toolRadius) / 2.0;
  return std::atan(h / R);
}

// One zigzag area beside channel c; side 1 and side 0 lie on either side of the spine.
void AppendScallopArea(BASE& b, CHANNEL& c, int side, std::vector<DCRV3>& path) {
  std::vector<SPINE> spine;
  ch_MakeChannelSpineTable(b, c, spine);
  if (spine.size() < 2) return;
  size_t k = 0;
  CVec2 d, r;
  bool found = false;
  for (; k + 1 < spine.size(); ++k) {
    CVec2 dd(spine[k + 1].x - spine[k].x, spine[k + 1].y - spine[k].y);
    CVec2 rr(-spine[k].x, -spine[k].y);
    const double dl = dd.Length(), rl = rr.Length();
    if (dl == 0.0 || rl == 0.0) continue;  // no direction at a repeated point or the centre
    d = dd / dl;
    r = rr / rl;
    const double angle = std::acos(std::clamp(d.Dot(r), -1.0, 1.0)) / kDeg;
    if (std::fabs(angle - 90.0) < 3.0) {
      found = true;
      break;
    }
  }
  if (!found) return;
  const SPINE& s = spine[k];
  const double half =
      (s.z * std::tan(b.draftAngle * kDeg) +
       ch_BlendRadius(c.diameter / 2.0, b.outletDiameter / 2.0, s.len, spine.back().len)) /
      2.0;
  double sigma = side == 1 ? -1.0 : 1.0;
  if (c.angle > 180.0) sigma = -sigma;
  const CVec2 p = r * sigma;
  const double U = b.scallopU, V = b.scallopV;
  double n = cnc.stepOver > 0.0 ? std::trunc(U / cnc.stepOver) : 0.0;
  if (!std::isfinite(n) || !(U > 0.0)) return;
  // An area narrower than one step over still gets its two edge passes.
  if (n < 1.0) n = 1.0;
  const double step = U / n;
  const CVec2 start = CVec2(s.x, s.y) - d * (U / 2.0) + p * half;
  const size_t first = path.size();
  for (long m = 0; m <= static_cast<long>(n); ++m) {
    const CVec2 A = start + d * (static_cast<double>(m) * step);
    const CVec2 B = A + p * V;
    const DCRV3 a{A.x, A.y, 500.0, 0}, bb{B.x, B.y, 500.0, 0};
    if (m % 2 == 0) {
      path.push_back(a);
      path.push_back(bb);
    } else {
      path.push_back(bb);
      path.push_back(a);
    }
  }
  path[first].flag = CRV_SUBCRV;
}

}  // namespace

void bf_CalcPerimeter(BASE& b, double zBottom, double zTop, double stepDown, double toolRadius,
                      std::vector<DCRV3>& path) {
  const double R = b.radius + toolRadius;
  const double H = zTop - zBottom;
  const double draft = b.draftAngle * kDeg;
  path.clear();
  const double a = ExitHalfAngle(H, b.outletDiameter, 0.0, draft, toolRadius, R);
  path_ArcStepCut(R, -a, a, stepDown, zBottom, zTop, 0.1, path);
  if (b.type == BT_DeadEnd) return;
  std::vector<DCRV3> arc;
  for (const CHANNEL& c : b.channel) {
    if (!c.mesh) continue;
    const double ac = ExitHalfAngle(H, c.diameter, c.drop, draft, toolRadius, R);
    const double theta = c.angle * kDeg;
    arc.clear();
    if (!path_ArcStepCut(R, theta - ac, theta + ac, stepDown, zBottom, zTop, 0.1, arc)) {
      path.insert(path.end(), arc.begin(), arc.end());
    }
  }
}

void bf_FindScallopAreas(BASE& b, std::vector<DCRV3>& path) {
  path.clear();
  // A dead end's only surface sits in channel 0's slot but follows no inlet spine.
  if (b.type == BT_DeadEnd) return;
  std::vector<std::pair<int, double>> channels;
  for (int c = 0; c < 10; ++c) {
    const double angle = b.channel[c].angle;  // by value: the packed field is misaligned
    if (b.channel[c].mesh) channels.emplace_back(c, angle);
  }
  if (channels.empty()) return;
  std::stable_sort(channels.begin(), channels.end(),
                   [](const auto& x, const auto& y) { return x.second < y.second; });
  AppendScallopArea(b, b.channel[channels.front().first], 1, path);
  for (size_t k = 1; k < channels.size(); ++k) {
    if (channels[k].second - channels[k - 1].second >= 90.0) {
      AppendScallopArea(b, b.channel[channels[k - 1].first], 0, path);
      AppendScallopArea(b, b.channel[channels[k].first], 1, path);
    }
  }
  AppendScallopArea(b, b.channel[channels.back().first], 0, path);
}
