// The part's distance grid against a search over every triangle, built by one thread and by
// several.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "verify/PartDistance.h"

namespace {

// A wavy sheet of 2 * 60 * 60 triangles over [-60, 60]², with long slivers fanned across it
// (triangles that span many grid cells).
std::vector<VERIFY_TRI> WavySheet() {
  std::vector<VERIFY_TRI> tris;
  auto z = [](double x, double y) { return 5.0 * std::sin(0.11 * x) * std::cos(0.07 * y); };
  const int n = 60;
  const double s = 120.0 / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = -60.0 + i * s, y = -60.0 + j * s;
      const CVec3 a(x, y, z(x, y)), b(x + s, y, z(x + s, y)), c(x + s, y + s, z(x + s, y + s)),
          d(x, y + s, z(x, y + s));
      tris.push_back({a, b, c});
      tris.push_back({a, c, d});
    }
  for (int k = 0; k < 40; ++k) {
    const double t = 0.157 * k;
    tris.push_back({CVec3(0, 0, 8), CVec3(60 * std::cos(t), 60 * std::sin(t), -3),
                    CVec3(60 * std::cos(t + 0.01), 60 * std::sin(t + 0.01), 2)});
  }
  return tris;
}

}  // namespace

TEST(PartDistance, GridAnswersAsAPlainSearchForAnyJobCount) {
  const std::vector<VERIFY_TRI> tris = WavySheet();
  ASSERT_GT(tris.size(), 4096u);  // enough for the grid to be filled in runs
  const CPartDistance one(tris, 4.0, 1), three(tris, 4.0, 3);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> xy(-70.0, 70.0), z(-4.0, 14.0), step(-3.0, 3.0);
  const double reach = 6.0;
  for (int trial = 0; trial < 2000; ++trial) {
    const CVec3 a(xy(rng), xy(rng), z(rng));
    const CVec3 b = a + CVec3(step(rng), step(rng), step(rng));
    // Every triangle, each with the exact distance (checked against sampling elsewhere): the
    // grid has to find the nearest one.
    double plain = reach;
    for (const VERIFY_TRI& t : tris) plain = std::min(plain, verify_SegmentTriangle(a, b, t));
    const double d1 = one.SegmentDistance(a, b, reach), d3 = three.SegmentDistance(a, b, reach);
    EXPECT_EQ(d1, d3) << trial;
    if (plain < reach) {
      EXPECT_EQ(d1, plain) << trial;
    } else {
      EXPECT_GE(d1, reach) << trial;
    }
  }
}
