#include <cmath>

#include "export/Wire.h"

void bf_LinkPoints(std::vector<DCRV3>& path) {
  const size_t n = path.size();
  if (n == 0) return;
  for (DCRV3& p : path) p.flag = 0;
  path[0].flag = CRV_SUBCRV | CRV_MARK;
  std::vector<DCRV3> out;
  out.reserve(n);
  out.push_back(path[0]);
  size_t current = 0;
  // Points not taken yet, in their input order: the first of them is the restart point and
  // the nearest search runs over them only.
  std::vector<size_t> open;
  open.reserve(n);
  for (size_t i = 1; i < n; ++i) open.push_back(i);
  while (!open.empty()) {
    const DCRV3& c = path[current];
    double best = 9999999.0;
    size_t bestK = open.size();
    for (size_t k = 0; k < open.size(); ++k) {
      const DCRV3& q = path[open[k]];
      const double dx = q.x - c.x, dy = q.y - c.y, dz = q.z - c.z;
      const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (dist < best) {
        best = dist;
        bestK = k;
      }
    }
    uint8_t flag = CRV_MARK;
    if (bestK == open.size() || best > 50.0) {
      bestK = 0;  // the first point not taken yet starts a new sub-curve
      flag = CRV_SUBCRV | CRV_MARK;
    }
    current = open[bestK];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(bestK));
    path[current].flag = flag;
    out.push_back(path[current]);
  }
  path.swap(out);
}
