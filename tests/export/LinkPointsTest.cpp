#include <gtest/gtest.h>

#include "export/Wire.h"

namespace {

DCRV3 P3(double x, double y, double z = 0) { return DCRV3{x, y, z, 0}; }

TEST(LinkPoints, NearestNeighbourChainsSplitBeyond50mm) {
  // Two chains given in mixed order; the gap between them is 60 mm.
  std::vector<DCRV3> pts{P3(0, 0), P3(100, 0), P3(20, 0), P3(10, 0), P3(80, 0), P3(90, 0)};
  pts[1].flag = 9;
  bf_LinkPoints(pts);
  // The restart is the first untaken point in input order (100), not the nearest one (80).
  const double xs[] = {0, 10, 20, 100, 90, 80};
  const uint8_t flags[] = {9, 8, 8, 9, 8, 8};
  ASSERT_EQ(pts.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pts[i].x, xs[i]) << i;
    EXPECT_EQ(pts[i].flag, flags[i]) << i;
  }
}

TEST(LinkPoints, Exactly50IsLinkedAndTiesTakeTheFirst) {
  std::vector<DCRV3> pts{P3(0, 0), P3(0, 0, 50), P3(30, 40), P3(-30, -40)};
  bf_LinkPoints(pts);
  // (0,0,50) and (30,40,0) are both 50 away: the first given wins; then (30,40) is 70.7 away
  // from it, a jump: restart at the first untaken point.
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[1].z, 50);
  EXPECT_EQ(pts[1].flag, 8);
  EXPECT_EQ(pts[2].x, 30);
  EXPECT_EQ(pts[2].flag, 9);
  EXPECT_EQ(pts[3].x, -30);  // 100 from (30, 40): another jump
  EXPECT_EQ(pts[3].flag, 9);
  std::vector<DCRV3> empty;
  bf_LinkPoints(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
