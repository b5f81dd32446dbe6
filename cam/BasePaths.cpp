/*
 * Edits tool paths held as DCRV3 vectors, where a point flagged CRV_SUBCRV starts a separate move
 * and index 0 always starts one. SubcurveBounds splits a path at those flags. bf_InsertPointsInZ
 * adds a point wherever a segment inside a sub-curve crosses a level, and both clamps call it
 * first so that each cut falls exactly on the level before points on the wrong side are dropped.
 * bf_LinkSubcrv splits the path into sub-curves, greedily chains the nearest ends, and
 * concatenates the result in the curves' first order.
 */
#include "cam/BasePaths.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cam/Cnc.h"

namespace {

// Sub-curve boundaries: starts of the sub-curves, then the point count. The first point
// always starts one, flagged or not, so no leading points are lost.
std::vector<size_t> SubcurveBounds(const std::vector<DCRV3>& path) {
  // For five points flagged at 0 and 3 the result is {0, 3, 5}; for an empty path it is {0}, so
  // callers' loops run zero times.
  std::vector<size_t> bounds;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i == 0 || (path[i].flag & CRV_SUBCRV)) bounds.push_back(i);
  }
  bounds.push_back(path.size());
  return bounds;
}

double Dist3(const DCRV3& a, const DCRV3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

void FlagFirst(std::vector<DCRV3>& path) {
  if (!path.empty()) path.front().flag = CRV_SUBCRV;
}

}  // namespace

std::vector<DCRV3> bf_InsertPointsInZ(double z, const std::vector<DCRV3>& path) {
  std::vector<DCRV3> out;
  out.reserve(path.size() + path.size() / 8 + 2);
  const std::vector<size_t> bounds = SubcurveBounds(path);
  for (size_t s = 0; s + 1 < bounds.size(); ++s) {
    // Only segments inside a sub-curve are tested, so the hop from one sub-curve's end to the next
    // one's start gets no point.
    for (size_t i = bounds[s]; i + 1 < bounds[s + 1]; ++i) {
      const DCRV3& p = path[i];
      const DCRV3& q = path[i + 1];
      out.push_back(p);
      // The strict tests skip segments that only touch the level or lie on it, which also keeps
      // q.z - p.z from being zero; for p.z 0, q.z 10 and z 4, t is 0.4.
      if ((p.z < z && z < q.z) || (p.z > z && z > q.z)) {
        const double t = (z - p.z) / (q.z - p.z);
        out.push_back(DCRV3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, z, 0});
      }
    }
    // The inner loop stops before the last point, so that point is added here; a one-point
    // sub-curve is kept whole this way.
    out.push_back(path[bounds[s + 1] - 1]);
  }
  return out;
}

void bf_ClampToMinZ(double z, std::vector<DCRV3>& path) {
  if (path.empty()) return;
  const std::vector<DCRV3> in = bf_InsertPointsInZ(z, path);
  std::vector<DCRV3> out;
  out.reserve(in.size());
  bool prevKept = true;
  for (size_t i = 0; i < in.size(); ++i) {
    DCRV3 p = in[i];
    bool keep;
    if (i + 1 < in.size()) {
      const DCRV3& q = in[i + 1];
      // A point on the level is kept as a new move's start when the path rises next, kept as the
      // piece's end when the path drops next, and dropped when the next point is on the level too.
      if (p.z == z) {
        if (q.z > z) {
          keep = true;
          p.flag = CRV_SUBCRV;
        } else {
          keep = q.z < z;
        }
      } else {
        keep = p.z > z;
      }
    } else {
      keep = p.z >= z;
    }
    if (keep) {
      // Whatever was dropped before this point lay below the floor of the layer: reach the
      // point by a separate move, never by a straight cut through the block.
      if (!prevKept) p.flag |= CRV_SUBCRV;
      out.push_back(p);
    }
    prevKept = keep;
  }
  FlagFirst(out);
  path = std::move(out);
}

void bf_ClampToMaxZ(double z, std::vector<DCRV3>& path) {
  if (path.empty()) return;
  const std::vector<DCRV3> in = bf_InsertPointsInZ(z, path);
  std::vector<DCRV3> out;
  out.reserve(in.size());
  bool prevKept = true;
  for (size_t i = 0; i < in.size(); ++i) {
    DCRV3 p = in[i];
    bool keep = p.z <= z;
    // When a point on the level is followed by a descent, the piece below restarts here as a new
    // move.
    if (keep && i + 1 < in.size() && p.z == z && in[i + 1].z < z) p.flag = CRV_SUBCRV;
    if (keep) {
      // A cut that bridges a removed part may run along the top of the block, never below
      // it (a sub-curve whose start was removed must not be joined to the previous one).
      if (!prevKept && !out.empty() && !(p.z == z && out.back().z == z)) p.flag |= CRV_SUBCRV;
      out.push_back(p);
    }
    prevKept = keep;
  }
  FlagFirst(out);
  path = std::move(out);
}

// With the step over of 8.382 set by Cnc::Default, the limit is 16.764.
void bf_LinkSubcrv(std::vector<DCRV3>& path) { bf_LinkSubcrv(path, 2.0 * cnc.stepOver); }

void bf_LinkSubcrv(std::vector<DCRV3>& path, double limit) { bf_LinkSubcrv(path, limit, nullptr); }

void bf_LinkSubcrv(std::vector<DCRV3>& path, double limit,
                   const std::function<bool(const DCRV3&, const DCRV3&)>& cuts) {
  if (path.empty()) return;
  const std::vector<size_t> bounds = SubcurveBounds(path);
  std::vector<std::vector<DCRV3>> curves;
  curves.reserve(bounds.size());
  for (size_t s = 0; s + 1 < bounds.size(); ++s) {
    curves.emplace_back(path.begin() + static_cast<std::ptrdiff_t>(bounds[s]),
                        path.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]));
  }
  for (size_t j = 0; j < curves.size(); ++j) {
    while (!curves[j].empty()) {
      const DCRV3 e = curves[j].back();
      double best = 999999999.0;
      size_t bestI = curves.size();
      bool reverse = false;
      for (size_t i = 0; i < curves.size(); ++i) {
        if (i == j || curves[i].empty()) continue;
        const double dFirst = Dist3(e, curves[i].front());
        const double dLast = Dist3(e, curves[i].back());
        const double d = std::min(dFirst, dLast);
        if (d < best) {
          best = d;
          bestI = i;
          // The curve is reversed only when its last end is nearer by more than 0.0001; among
          // equal distances the first curve found wins, because the test is strict.
          reverse = dFirst - dLast > 0.0001;
        }
      }
      // Growth of curve j ends when no curve remains or the nearest end lies at or beyond limit.
      if (bestI == curves.size() || !(best < limit)) break;
      std::vector<DCRV3>& c = curves[bestI];
      // A refused cut also ends curve j's growth, even if a farther end within limit would have
      // been accepted.
      if (cuts && !cuts(e, reverse ? c.back() : c.front())) break;
      if (reverse) {
        std::reverse(c.begin(), c.end());
        // After reversing, the old first point, which carried the sub-curve flag, is last;
        // clearing the flags at both ends makes the appended points one continued cut.
        c.back().flag = 0;
      }
      c.front().flag = 0;
      curves[j].insert(curves[j].end(), c.begin(), c.end());
      // An absorbed curve stays as an empty slot, and it is skipped both as a target and when its
      // own turn comes.
      c.clear();
      c.shrink_to_fit();
    }
  }
  std::vector<DCRV3> out;
  out.reserve(path.size());
  for (const auto& c : curves) out.insert(out.end(), c.begin(), c.end());
  path = std::move(out);
}

void bf_MovePath(const CVec3& d, std::vector<DCRV3>& path) {
  for (DCRV3& p : path) {
    p.x += d.x;
    p.y += d.y;
    p.z += d.z;
  }
}
