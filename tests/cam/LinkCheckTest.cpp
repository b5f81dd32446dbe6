#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "cam/LinkCheck.h"

namespace {

// XY distance from p to the triangle abc, the plain way: zero inside, else the nearest edge.
double XYDistance(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c) {
  auto cross = [&](const CVec3& u, const CVec3& v) {
    return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
  };
  const double s0 = cross(a, b), s1 = cross(b, c), s2 = cross(c, a);
  if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return 0.0;
  auto seg = [&](const CVec3& u, const CVec3& v) {
    const double dx = v.x - u.x, dy = v.y - u.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - u.x) * dx + (p.y - u.y) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - u.x - t * dx, p.y - u.y - t * dy);
  };
  return std::min({seg(a, b), seg(b, c), seg(c, a)});
}

bool SameFace(const std::vector<CVec3>& v, size_t k, const std::vector<CVec3>& w, size_t m) {
  for (int i = 0; i < 3; ++i)
    if (v[k + i].x != w[m + i].x || v[k + i].y != w[m + i].y || v[k + i].z != w[m + i].z)
      return false;
  return true;
}

}  // namespace

// Every face within reach of an end is kept, in the order given, by one thread or by several;
// the table runs from a reach far below the spacing of the ends to one that covers the whole
// scene.
TEST(LinkCheckFaces, EveryFaceWithinReachOfAnEndIsKept) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-200.0, 200.0), small(-6.0, 6.0), z(0.0, 80.0);
  for (const double reach : {0.5, 3.0, 14.7, 40.0, 600.0}) {
    std::vector<CVec3> corners, ends;
    for (int f = 0; f < 3000; ++f) {
      const CVec3 at(pos(rng), pos(rng), z(rng));
      for (int i = 0; i < 3; ++i) corners.push_back(at + CVec3(small(rng), small(rng), small(rng)));
    }
    for (int e = 0; e < 40; ++e) ends.emplace_back(pos(rng), pos(rng), z(rng));
    const std::vector<CVec3> kept = link_FacesNearEnds(corners, ends, reach);
    ASSERT_EQ(kept.size() % 3, 0u);
    const std::vector<CVec3> shared = link_FacesNearEnds(corners, ends, reach, 3);
    ASSERT_EQ(shared.size(), kept.size()) << "reach " << reach << " by three threads";
    for (size_t k = 0; k < kept.size(); k += 3)
      ASSERT_TRUE(SameFace(kept, k, shared, k)) << "reach " << reach << " by three threads";
    size_t m = 0, within = 0;
    for (size_t k = 0; k < corners.size(); k += 3) {
      const bool taken = m < kept.size() && SameFace(corners, k, kept, m);
      if (taken) m += 3;
      double nearest = 1e300;
      for (const CVec3& e : ends)
        nearest = std::min(nearest, XYDistance(e, corners[k], corners[k + 1], corners[k + 2]));
      if (nearest <= reach) {
        ++within;
        EXPECT_TRUE(taken) << "reach " << reach << ": face " << k / 3 << " at " << nearest;
      }
    }
    EXPECT_EQ(m, kept.size()) << "reach " << reach << ": faces out of order or made up";
    // The filter is worth having: far faces go (a reach of 0.5 keeps a few dozen at most).
    if (reach <= 3.0) {
      EXPECT_LT(kept.size() / 3, within + 300) << "reach " << reach;
    }
    if (reach >= 600.0) {
      EXPECT_EQ(kept.size(), corners.size());
    }
  }
}

TEST(LinkCheckFaces, NoEndsKeepNoFaces) {
  const std::vector<CVec3> tri = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)};
  EXPECT_TRUE(link_FacesNearEnds(tri, {}, 5.0).empty());
  EXPECT_EQ(link_FacesNearEnds(tri, {CVec3(3, 3, 0)}, 5.0).size(), 3u);
  EXPECT_TRUE(link_FacesNearEnds(tri, {CVec3(30, 3, 0)}, 5.0).empty());
}
