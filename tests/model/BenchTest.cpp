/*
 * Tests b_SegmentCount and b_MakeBase, which fills the record's surface and cylinder meshes;
 * b_MakeBase returns false on success. The surface is either a cone fanned from its apex or a roof
 * of bands and slopes, depending on base shape. The cylinder is the block below it: a side wall
 * made of two triangles per segment, plus a bottom fan. Segment counts come from b_SegmentCount
 * using the chord tolerance passed to b_MakeBase. Unknown shapes report a message box and leave no
 * block.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MeshCheck.h"
#include "core/RecorderFrontEnd.h"
#include "model/Bench.h"
#include "model/PrebenchModel.h"

using namespace meshcheck;

namespace {

constexpr double kPi = 3.14159265358979323846;

// b refers into model.base, so tests edit the model's own record.
struct BenchFixture : ::testing::Test {
  CPrebenchModel model;
  BASE& b = model.base;
};

double Radial(const CVec3& p) { return std::hypot(p.x, p.y); }

}  // namespace

TEST(SegmentCount, FollowsTheChordToleranceAndStaysBounded) {
  // 508 * (1 - cos(2π/100)) ≈ 1.0025 meets the tolerance, while 101 segments give ≈ 0.983, which
  // does not.
  EXPECT_EQ(b_SegmentCount(508, 1.0), 100);
  // n is the largest count whose segment angle a still has R (1 - cos a) >= tolerance.
  for (double R : {150.0, 300.0, 1000.0, 5000.0}) {
    const int n = b_SegmentCount(R, 1.0);
    EXPECT_GE(R * (1 - std::cos(2 * kPi / n)), 1.0 - 1e-9) << R;
    EXPECT_LT(R * (1 - std::cos(2 * kPi / (n + 1))), 1.0 + 1e-9) << R;
  }
  EXPECT_EQ(b_SegmentCount(0, 1.0), 0);
  EXPECT_EQ(b_SegmentCount(-5, 1.0), 0);
  // The sagitta is at most 2R = 0.8, below the tolerance, so no count qualifies.
  EXPECT_EQ(b_SegmentCount(0.4, 1.0), 0);
  EXPECT_EQ(b_SegmentCount(std::nan(""), 1.0), 0);
  // Very large radii are capped rather than growing without bound.
  EXPECT_EQ(b_SegmentCount(1e12, 1.0), B_MAX_SEGMENTS);
  EXPECT_EQ(b_SegmentCount(INFINITY, 1.0), 0);
}

TEST_F(BenchFixture, DefaultConeAndBlock) {
  ASSERT_FALSE(b_MakeBase(b, 1.0));
  const CTriangleMesh& s = *b.surface;
  const CTriangleMesh& c = *b.cylinder;
  EXPECT_EQ(s.faces.size(), 100u);
  // 100 segments give 200 side-wall triangles and 100 bottom triangles.
  EXPECT_EQ(c.faces.size(), 300u);
  ExpectPlainFinishedTriangleList(s);
  ExpectPlainFinishedTriangleList(c);
  // The default record is entered by height: its apex stands 101.6 above the rim.
  const double apexZ = -127 + 101.6;
  for (int f = 0; f < 100; ++f) {
    EXPECT_EQ(Pos(s, f, 0), CVec3(0, 0, apexZ));
    EXPECT_NEAR(Radial(Pos(s, f, 1)), 508, 1e-9);
    EXPECT_EQ(Pos(s, f, 1).z, -127.0);
    EXPECT_GT(AreaNormal(s, f).z, 0.0);
  }
  EXPECT_NEAR(c.bbMin.z, -127 - 25.4, 1e-12);
  EXPECT_NEAR(c.bbMax.z, -127, 1e-12);
  // Side wall faces outwards, bottom faces down.
  for (int f = 0; f < 200; ++f) {
    const CVec3 n = AreaNormal(c, f), m = Centroid(c, f);
    EXPECT_GT(n.x * m.x + n.y * m.y, 0.0) << f;
    EXPECT_NEAR(n.z, 0.0, 1e-9 * n.Length());
  }
  for (int f = 200; f < 300; ++f) {
    EXPECT_LT(AreaNormal(c, f).z, 0.0);
    EXPECT_EQ(Pos(c, f, 0), CVec3(0, 0, -127 - 25.4));
  }
  // Both meshes carry the same colour.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.color[i], s.color[i]);
}

TEST_F(BenchFixture, RimLevelFollowsChannelType) {
  b.outletDiameter = 200;
  b.channelHeight = 30;
  const struct {
    int type;
    double rim;
  } cases[] = {{CT_Full, -100}, {CT_Half, 0}, {CT_ThreeQuarter, -50}, {CT_Height, 70}, {9, 70}};
  for (const auto& k : cases) {
    b.channelType = k.type;
    ASSERT_FALSE(b_MakeBase(b, 1.0));
    EXPECT_EQ(Pos(*b.surface, 0, 1).z, k.rim) << k.type;
    EXPECT_EQ(b.cylinder->bbMax.z, k.rim);
  }
}

TEST_F(BenchFixture, ApexSlidesTowardsTheOutletButNeverReachesTheRim) {
  const struct {
    double pos, x;
  } cases[] = {{0.5, 254}, {1.0, 0.999 * 508}, {7.0, 0.999 * 508}, {std::nan(""), 0.999 * 508}};
  for (const auto& k : cases) {
    b.apexPosition = k.pos;
    ASSERT_FALSE(b_MakeBase(b, 1.0));
    EXPECT_DOUBLE_EQ(Pos(*b.surface, 0, 0).x, k.x);
  }
}

TEST_F(BenchFixture, RoofFallsLinearlyFromTheRidge) {
  b.baseShape = BS_RoofTop;
  ASSERT_FALSE(b_MakeBase(b, 1.0));
  const CTriangleMesh& s = *b.surface;
  ASSERT_EQ(s.faces.size(), 400u);
  ExpectPlainFinishedTriangleList(s);
  const double c = -127, h = 101.6;  // entered by height
  for (int f = 0; f < 400; ++f) {
    // Within each group of four faces, the first two form the wall band on the rim circle and the
    // other two form the sloping roof.
    const bool band = (f % 4) < 2;
    for (int k = 0; k < 3; ++k) {
      const CVec3 p = Pos(s, f, k);
      if (band) {
        EXPECT_NEAR(Radial(p), 508, 1e-9);
      } else {
        EXPECT_NEAR(p.z, c + h * (1 - std::fabs(p.y) / 508), 1e-9);
      }
    }
    const CVec3 n = AreaNormal(s, f);
    // Zero-area faces have no direction to check.
    if (n.Length() < 1e-9) continue;
    if (band) {
      const CVec3 m = Centroid(s, f);
      EXPECT_GT(n.x * m.x + n.y * m.y, 0.0) << f;
    } else {
      EXPECT_GT(n.z, 0.0) << f;
    }
  }
}

TEST_F(BenchFixture, ChannelTypeIsFlatWithoutWall) {
  b.type = BT_Channel;
  ASSERT_FALSE(b_MakeBase(b, 1.0));
  EXPECT_EQ(b.surface->bbMin.z, -127.0);
  EXPECT_EQ(b.surface->bbMax.z, -127.0);
  EXPECT_EQ(b.cylinder->bbMin.z, -127.0);
  EXPECT_EQ(b.cylinder->bbMax.z, -127.0);
}

TEST_F(BenchFixture, WireExportBuildsTheRoof) {
  b.type = BT_WireExport;
  b.baseShape = BS_Cone;
  ASSERT_FALSE(b_MakeBase(b, 1.0));
  // Wire export overwrites the record's shape with the roof, not just the mesh.
  EXPECT_EQ(b.baseShape, BS_RoofTop);
  EXPECT_EQ(b.surface->faces.size(), 400u);
}

TEST_F(BenchFixture, UnknownShapeIsReportedAndLeavesNoBlock) {
  // The recorder captures message boxes shown while it exists.
  RecorderFrontEnd rec;
  b.baseShape = 7;
  EXPECT_TRUE(b_MakeBase(b, 1.0));
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Unknown Base Type");
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  EXPECT_EQ(b.cylinder, nullptr);
  ASSERT_NE(b.surface, nullptr);
  EXPECT_TRUE(b.surface->faces.empty());
}

TEST_F(BenchFixture, NoSegmentsStillGivesFinishedEmptyMeshes) {
  // Radius 0.3 yields zero segments. The build still succeeds, with empty meshes rather than null
  // ones.
  b.radius = 0.3;
  ASSERT_FALSE(b_MakeBase(b, 1.0));
  EXPECT_TRUE(b.surface->faces.empty());
  EXPECT_TRUE(b.cylinder->faces.empty());
}
