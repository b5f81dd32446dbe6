#include "cam/LinkCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "cam/ToolDef.h"
#include "core/Jobs.h"

namespace {

// As for the compensated moves (RadPipeline's gouge tolerance).
constexpr double kLinkTolerance = 0.004;
// Bucket grids of the ends stay below this many cells (larger buckets then).
constexpr int64_t kMaxEndCells = 1 << 22;

// The stock the compensated points keep: the material left and the rounding allowance.
double Allowance() { return cnc.materialLeft + kMillRoundingAllowance; }

// The first and the last point of every piece.
std::vector<CVec3> PieceEnds(const std::vector<DCRV3>& path) {
  std::vector<CVec3> ends;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i != 0 && !(path[i].flag & CRV_SUBCRV)) continue;
    ends.emplace_back(path[i].x, path[i].y, path[i].z);
    if (i != 0) ends.emplace_back(path[i - 1].x, path[i - 1].y, path[i - 1].z);
  }
  if (!path.empty()) ends.emplace_back(path.back().x, path.back().y, path.back().z);
  return ends;
}

}  // namespace

std::vector<CVec3> link_FacesNearEnds(const std::vector<CVec3>& corners,
                                      const std::vector<CVec3>& ends, double reach, int jobs) {
  std::vector<CVec3> out;
  if (ends.empty() || !(reach >= 0.0) || !std::isfinite(reach)) return out;
  // The ends in buckets of a grid of square cells at least `reach` wide.
  double xmin = ends[0].x, xmax = xmin, ymin = ends[0].y, ymax = ymin;
  for (const CVec3& e : ends) {
    xmin = std::min(xmin, e.x);
    xmax = std::max(xmax, e.x);
    ymin = std::min(ymin, e.y);
    ymax = std::max(ymax, e.y);
  }
  if (!std::isfinite(xmax - xmin) || !std::isfinite(ymax - ymin)) return corners;
  double cell = std::max(reach, 1e-6 * (1.0 + std::max(xmax - xmin, ymax - ymin)));
  auto count = [&](double extent) { return static_cast<int64_t>(extent / cell) + 1; };
  while (count(xmax - xmin) * count(ymax - ymin) > kMaxEndCells) cell *= 2.0;
  const int64_t nx = count(xmax - xmin), ny = count(ymax - ymin);
  auto column = [&](double x) {
    return static_cast<int64_t>(std::clamp(std::floor((x - xmin) / cell), -1.0, double(nx)));
  };
  auto row = [&](double y) {
    return static_cast<int64_t>(std::clamp(std::floor((y - ymin) / cell), -1.0, double(ny)));
  };
  std::vector<int64_t> start(static_cast<size_t>(nx * ny) + 1, 0);
  for (const CVec3& e : ends) ++start[column(e.x) * ny + row(e.y) + 1];
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<CVec3> sorted(ends.size());
  {
    std::vector<int64_t> fill(start.begin(), start.end() - 1);
    for (const CVec3& e : ends) sorted[fill[column(e.x) * ny + row(e.y)]++] = e;
  }
  // A face is kept when its box comes within reach of an end, a little generously so that
  // rounding never drops one. The jobs take a run of faces each; the runs are joined in order.
  const double r = reach * (1.0 + 1e-9) + 1e-9;
  const size_t faces = corners.size() / 3;
  const int runs = static_cast<int>(std::clamp<size_t>(faces / 1024, 1, std::max(jobs, 1)));
  std::vector<std::vector<CVec3>> kept(static_cast<size_t>(runs));
  jobs_Run(runs, [&](int run) {
    std::vector<CVec3>& keep = kept[static_cast<size_t>(run)];
    const auto [first, last] = jobs_Span(faces, run, runs);
    for (size_t k = 3 * first; k < 3 * last; k += 3) {
      const CVec3 &a = corners[k], &b = corners[k + 1], &c = corners[k + 2];
      const double xlo = std::min({a.x, b.x, c.x}), xhi = std::max({a.x, b.x, c.x});
      const double ylo = std::min({a.y, b.y, c.y}), yhi = std::max({a.y, b.y, c.y});
      const int64_t i0 = std::max<int64_t>(column(xlo - r), 0);
      const int64_t i1 = std::min<int64_t>(column(xhi + r), nx - 1);
      const int64_t j0 = std::max<int64_t>(row(ylo - r), 0);
      const int64_t j1 = std::min<int64_t>(row(yhi + r), ny - 1);
      bool near = !(xlo <= xhi && ylo <= yhi);  // a face with a corner that is not a number
      for (int64_t i = i0; i <= i1 && !near; ++i)
        for (int64_t j = j0; j <= j1 && !near; ++j)
          for (int64_t e = start[i * ny + j]; e < start[i * ny + j + 1]; ++e) {
            const double ex = std::max({xlo - sorted[e].x, sorted[e].x - xhi, 0.0});
            const double ey = std::max({ylo - sorted[e].y, sorted[e].y - yhi, 0.0});
            if (ex * ex + ey * ey <= r * r) {
              near = true;
              break;
            }
          }
      if (!near) continue;
      keep.push_back(a);
      keep.push_back(b);
      keep.push_back(c);
    }
  });
  size_t total = 0;
  for (const std::vector<CVec3>& keep : kept) total += keep.size();
  out.reserve(total);
  for (const std::vector<CVec3>& keep : kept) out.insert(out.end(), keep.begin(), keep.end());
  return out;
}

std::vector<CVec3> link_FacesInSlab(const std::vector<CVec3>& corners, double lo, double hi) {
  std::vector<CVec3> out;
  std::vector<CVec3> poly, next;
  for (size_t k = 0; k + 2 < corners.size(); k += 3) {
    poly.assign(corners.begin() + static_cast<std::ptrdiff_t>(k),
                corners.begin() + static_cast<std::ptrdiff_t>(k + 3));
    for (int side = 0; side < 2 && poly.size() >= 3; ++side) {
      const double level = side == 0 ? hi : lo;
      auto inside = [&](const CVec3& p) { return side == 0 ? p.z <= level : p.z >= level; };
      next.clear();
      for (size_t i = 0; i < poly.size(); ++i) {
        const CVec3& a = poly[i];
        const CVec3& c = poly[(i + 1) % poly.size()];
        if (inside(a)) next.push_back(a);
        if (inside(a) != inside(c)) next.push_back(a + (c - a) * ((level - a.z) / (c.z - a.z)));
      }
      poly.swap(next);
    }
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
      out.push_back(poly[0]);
      out.push_back(poly[i]);
      out.push_back(poly[i + 1]);
    }
  }
  return out;
}

LinkCheck::LinkCheck(const std::vector<CVec3>& part, double lo, double hi,
                     const std::vector<DCRV3>& path, double longest) {
  if (cnc.toolType != 'R') return;
  tdef_Init();
  const double radius = cnc.toolRadius + Allowance();
  TOOLDEF t = tdef_BallEnd(cnc.toolRadius, Allowance(), 0.05);
  active_ = true;
  if (t.count == 0) return;  // no ball to check: no links
  TComp_srfInitBall(t, radius);
  TComp_srfSetJobs(Rad_JobCount());
  // A link runs from the end of one piece to the end of another, shorter than `longest`: a
  // face the ball on it comes within its radius of lies within radius + longest of that end.
  std::vector<CVec3> corners = link_FacesInSlab(
      link_FacesNearEnds(part, PieceEnds(path), radius + longest, Rad_JobCount()), lo, hi);
  // An ESC while the check is built leaves no way to check: no links then.
  usable_ = !TComp_srfBuildSearchStructure(std::move(corners), 0.0);
}

LinkCheck::~LinkCheck() {
  if (!active_) return;
  TComp_srfTerm();
  tdef_Term();
}

bool LinkCheck::Cuts(const DCRV3& a, const DCRV3& b) const {
  if (!active_) return true;
  if (!usable_) return false;
  const double ml = Allowance();
  return TComp_srfSweepClear(CVec3(a.x, a.y, a.z - ml), CVec3(b.x, b.y, b.z - ml), kLinkTolerance);
}
