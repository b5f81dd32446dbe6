/*
 * Builds hot-wire contours of the prebench as 2D point lists. ch_Wire returns either the block's
 * side profile or two stacked channel sections. Each section is trimmed to x ≥ 0, closed by
 * CloseSection against the apex line and block top, mirrored about x = 0 and appended as its own
 * sub-curve.
 */
#include "export/Wire.h"

#include <algorithm>
#include <cmath>

#include "geometry/Polyline.h"
#include "geometry/Vec.h"
#include "model/Base.h"
#include "model/Spine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Closes one half section against the apex line and the block, then mirrors it.
void CloseSection(std::vector<CVec2>& s, double R, double t, double top) {
  std::reverse(s.begin(), s.end());
  std::vector<CVec2> out;
  if (!s.empty()) {
    out.push_back(s[0]);
    const CVec2 P(R, 0.0), Q(0.0, t);
    for (size_t j = 1; j < s.size(); ++j) {
      CVec2 meet;
      // The first segment that crosses the apex line from (R, 0) to (0, t) ends the walk, and the
      // points beyond it are dropped.
      if (div_LinesIntersect2(s[j - 1], s[j], P, Q, meet)) {
        out.push_back(meet);
        break;
      }
      out.push_back(s[j]);
    }
  }
  out.push_back(CVec2(R, 0.0));
  out.push_back(CVec2(R, top));
  out.push_back(CVec2(0.0, top));
  const size_t n = out.size();
  if (n >= 2)
    for (size_t k = n - 1; k-- > 0;) out.push_back(CVec2(-out[k].x, out[k].y));
  s.swap(out);
}

void Append(Crv2& out, const std::vector<CVec2>& pts, double dy) {
  for (size_t k = 0; k < pts.size(); ++k)
    out.push_back(DCRV{pts[k].x, pts[k].y + dy, static_cast<uint8_t>(k == 0 ? CRV_SUBCRV : 0)});
}

}  // namespace

bool ch_Wire(const BASE& base, int channel, Crv2& out) {
  const double R = base.radius;
  const double h = base.clearanceHeight;
  const double t = R * std::tan(b_ApexAngle(base) * kPi / 180.0);
  out.clear();
  if (channel < 0 || channel >= BASE_CHANNELS) {
    const CVec2 pts[] = {{0, t}, {R, 0}, {R, h + t}, {-R, h + t}, {-R, 0}, {0, t}};
    // Shifted right by R so the profile spans x = 0 to 2R. No point carries CRV_SUBCRV, so mf_2DXF
    // writes it as one polyline.
    for (const CVec2& p : pts) out.push_back(DCRV{p.x + R, p.y, 0});
    return false;
  }
  const CHANNEL& ch = base.channel[channel];
  const double r = ch.diameter / 2.0;
  const double Ro = base.outletDiameter / 2.0;
  const double d = ch.drop;
  const double w = 10.0 * base.sectionWidth;
  const double draft = base.draftAngle;

  std::vector<CVec2> A, B;
  if (ch_MakeCrossSection(r, 0.0, draft, w, A)) return true;
  if (base.blend ? ch_MakeCrossSection(Ro, Ro - r, draft, w, B)
                 : ch_MakeCrossSection(r, 0.0, draft, w, B))
    return true;

  double e = 0.0;
  switch (base.channelType) {
    case CT_Full: e = Ro; break;
    case CT_Half: e = 0.0; break;
    case CT_ThreeQuarter: e = Ro / 2.0; break;
    default: e = base.channelHeight - Ro; break;
  }
  for (CVec2& p : A) p.y += e;
  for (CVec2& p : B) p.y += d + e;

  auto keepRight = [](std::vector<CVec2>& s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](const CVec2& p) { return !(p.x >= 0.0); }),
            s.end());
  };
  keepRight(B);
  keepRight(A);

  double m = 0.0;
  for (const CVec2& p : A) m = std::max(m, p.y);
  for (const CVec2& p : B) m = std::max(m, p.y);

  CloseSection(A, R, t, h + m);
  CloseSection(B, R, t, h + m);

  double minX = 99999.0, minY = 99999.0;
  for (const CVec2& p : A) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  for (CVec2& p : A) p = CVec2(p.x - minX, p.y - minY);
  // B takes A's x shift only, so both sections line up in x.
  for (CVec2& p : B) p.x -= minX;

  Append(out, A, 0.0);
  // B is stacked 2(h + m) above A. Append flags each section's first point CRV_SUBCRV, so each
  // section is its own sub-curve.
  Append(out, B, 2.0 * (h + m));
  return false;
}

int ch_WireChannel(const BASE& base) {
  int found = -1;
  for (int i = 0; i < BASE_CHANNELS; ++i)
    if (base.channel[i].angle == 180.0 && base.channel[i].mesh) found = i;
  return found;
}

void ch_WireToUnits(Crv2& points, bool metric) {
  if (metric) return;
  for (DCRV& p : points) {
    p.x /= 25.4;
    p.y /= 25.4;
  }
}
