#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MeshCheck.h"
#include "model/Channel.h"
#include "model/PrebenchModel.h"
#include "model/Spine.h"

using namespace meshcheck;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A default record ready for the channel generator, as the model assembly prepares it.
struct ChannelFixture : ::testing::Test {
  CPrebenchModel model;
  BASE& b = model.base;
  std::vector<SPINE> spine;
  void SetUp() override { b.sectionWidth = 4 * b.outletDiameter; }
  bool Build(int k) {
    ch_MakeChannelSpineTable(b, b.channel[k], spine);
    return ch_MakeChannelSurface(k, b, 0, 0, spine);
  }
  // Ring b of band `band`: the later section, reconstructed from the corner order.
  std::vector<CVec3> LaterRing(const CTriangleMesh& m, int band) {
    std::vector<CVec3> ring;
    for (int j = 0; j < 52; ++j) ring.push_back(Pos(m, 104 * band + 2 * j + 1, 1));
    ring.push_back(Pos(m, 104 * band + 103, 2));
    return ring;
  }
};

}  // namespace

TEST_F(ChannelFixture, DefaultInletHas10400FacesFacingUpInChannelColour) {
  b.channel[0].color[0] = 0.25f;
  ASSERT_FALSE(Build(0));
  const CTriangleMesh* m = b.channel[0].mesh;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->faces.size(), 10400u);
  EXPECT_EQ(m->vertices.size(), 31200u);
  ExpectPlainFinishedTriangleList(*m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->color[i], b.channel[0].color[i]);
  // Arc on top and walls leaning outwards by the draft angle: every face looks upwards,
  // the arc faces away from the pipe axis.
  for (int f = 0; f < 10400; ++f) {
    const CVec3 n = AreaNormal(*m, f);
    if (n.Length() < 1e-9) continue;
    EXPECT_GT(n.z / n.Length(), std::sin(4.9 / 180 * kPi) - 1e-9) << f;
  }
  // First ring lies in the plane across the first spine step, centred on the spine sample.
  const CVec3 s0(spine[0].x, spine[0].y, spine[0].z);
  const CVec3 p0 = Pos(*m, 0, 0);  // a[0], first wall top
  const CVec3 t(spine[1].x - spine[0].x, spine[1].y - spine[0].y, 0);
  EXPECT_NEAR((p0 - s0).Dot(t), 0.0, 1e-6);
}

TEST_F(ChannelFixture, BlendGrowsRadiusWithRunningLengthAndKeepsArcTop) {
  b.blend = 1;
  b.constDiameter = 0;
  b.channel[0].diameter = 100;
  b.outletDiameter = 200;
  b.sectionWidth = 800;
  ASSERT_FALSE(Build(0));
  const CTriangleMesh& m = *b.channel[0].mesh;
  const double L = spine.back().len;
  const double ct = std::cos(b.draftAngle / 180 * kPi);
  for (int band = 0; band < 100; ++band) {
    const std::vector<CVec3> ring = LaterRing(m, band);
    const SPINE& s = spine[band + 1];
    EXPECT_NEAR(ring[26].z - s.z, 50.0, 1e-9) << band;
    // The two wall touching points are 2 r cos(draft) apart.
    const double r = (ring[1] - ring[51]).Length() / (2 * ct);
    EXPECT_NEAR(r, 50.0 + 50.0 * s.len / L, 1e-9) << band;
  }
}

TEST_F(ChannelFixture, ConstDiameterChangesRadiusOnlyAlongTheCurve) {
  b.blend = 1;
  b.constDiameter = 1;
  b.straightPipe = 1;
  b.inletPct = 20;
  b.outletPct = 20;
  b.channel[0].diameter = 100;
  b.outletDiameter = 200;
  ASSERT_FALSE(Build(0));
  const size_t n = spine.size();
  ASSERT_EQ(n, 103u);
  const CTriangleMesh& m = *b.channel[0].mesh;
  const double ct = std::cos(b.draftAngle / 180 * kPi);
  auto radiusAt = [&](int sample) {
    const std::vector<CVec3> ring = LaterRing(m, sample - 1);
    return (ring[1] - ring[51]).Length() / (2 * ct);
  };
  EXPECT_NEAR(radiusAt(1), 50, 1e-9);
  const double span = spine[n - 2].len - spine[1].len;
  EXPECT_NEAR(radiusAt(50), 50 + 50 * (spine[50].len - spine[1].len) / span, 1e-9);
  EXPECT_NEAR(radiusAt(static_cast<int>(n) - 2), 100, 1e-9);
  EXPECT_NEAR(radiusAt(static_cast<int>(n) - 1), 100, 1e-9);
}

TEST_F(ChannelFixture, FailuresLeaveNoHalfBuiltMesh) {
  // A zero-length step inside the spine, and a draft angle that allows no profile.
  ch_MakeChannelSpineTable(b, b.channel[0], spine);
  std::vector<SPINE> doubled = spine;
  doubled.insert(doubled.begin() + 50, doubled[50]);
  EXPECT_TRUE(ch_MakeChannelSurface(0, b, 0, 0, doubled));
  EXPECT_EQ(b.channel[0].mesh, nullptr);

  ASSERT_FALSE(ch_MakeChannelSurface(0, b, 0, 0, spine));
  std::vector<SPINE> lastDoubled = spine;
  lastDoubled.push_back(spine.back());
  EXPECT_TRUE(ch_MakeChannelSurface(0, b, 0, 0, lastDoubled));
  EXPECT_EQ(b.channel[0].mesh, nullptr);

  for (double draft : {90.0, 135.0}) {
    ASSERT_FALSE(ch_MakeChannelSurface(0, b, 0, 0, spine));
    b.draftAngle = draft;
    EXPECT_TRUE(ch_MakeChannelSurface(0, b, 0, 0, spine));
    EXPECT_EQ(b.channel[0].mesh, nullptr);
    b.draftAngle = 5;
  }
  std::vector<SPINE> one(1, spine[0]);
  EXPECT_TRUE(ch_MakeChannelSurface(0, b, 0, 0, one));
  EXPECT_TRUE(ch_MakeChannelSurface(10, b, 0, 0, spine));
}

TEST_F(ChannelFixture, DeadEndIsStraightChannelWithRoundedEnd) {
  b.deadEndDiameter = 254;
  ASSERT_FALSE(ch_MakeDeadEndSurface(b, 0, 0));
  EXPECT_EQ(b.sectionWidth, 254.0);
  const CTriangleMesh* m = b.channel[0].mesh;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->faces.size(), 2756u);
  ExpectPlainFinishedTriangleList(*m);
  for (int f = 0; f < 104; ++f)
    for (int k = 0; k < 3; ++k) {
      const double x = Pos(*m, f, k).x;
      EXPECT_TRUE(x == 0.0 || x == 508.0);
    }
  // The rounded end: every point at distance |X| from the Z axis, on the x <= 0 side except
  // the last ring, one step past the half turn.
  std::vector<CVec2> profile;
  ASSERT_FALSE(ch_MakeCrossSection(127, 0, b.draftAngle, 254, profile));
  const double pastHalfTurn = -profile[0].x * std::sin(51.0 / 50 * kPi);
  for (int f = 104; f < 2756; ++f) {
    const CVec3 n = AreaNormal(*m, f);
    for (int k = 0; k < 3; ++k) EXPECT_LE(Pos(*m, f, k).x, pastHalfTurn + 1e-9);
    if (n.Length() > 1e-9) {
      EXPECT_GT(n.z, 0.0) << f;
    }
  }
  EXPECT_NEAR(m->bbMax.z, 127.0, 1e-9);
}

TEST_F(ChannelFixture, DeadEndWithoutDiameterTouchesNothing) {
  b.deadEndDiameter = 254;
  ASSERT_FALSE(ch_MakeDeadEndSurface(b, 0, 0));
  CTriangleMesh* before = b.channel[0].mesh;
  b.sectionWidth = 3;
  for (double d : {0.0, -5.0, std::nan("")}) {
    b.deadEndDiameter = d;
    EXPECT_TRUE(ch_MakeDeadEndSurface(b, 0, 0));
    EXPECT_EQ(b.channel[0].mesh, before);
    EXPECT_EQ(b.sectionWidth, 3.0);
  }
  b.deadEndDiameter = 254;
  b.draftAngle = 90;
  EXPECT_TRUE(ch_MakeDeadEndSurface(b, 0, 0));
  EXPECT_EQ(b.channel[0].mesh, nullptr);
}
