/*
 * Tests ch_Wire, which builds 2D wire profiles for a BASE, and ch_WireChannel, which picks the
 * channel they belong to. Index -1 yields the six-point prebench block profile. A channel index
 * yields two sub-curves, each opened by a point flagged CRV_SUBCRV and mirrored about x = R, with
 * the second standing above the first. Other tests check that sections differ only by a vertical
 * shift when blending is off, that the walls are cut at the apex line, and that a 90° draft fails.
 * ch_Wire returns false on success.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "export/Wire.h"
#include "model/Base.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Every channel sits at angle 0 with no mesh, so by default ch_WireChannel finds no candidate.
std::unique_ptr<BASE> Sample() {
  auto b = std::make_unique<BASE>();
  b_NewBase(*b);
  b->radius = 500;
  b->clearanceHeight = 50;
  b->apexByAngle = true;  // the tests give the apex by its angle
  b->apexAngle = 5;
  b->outletDiameter = 300;
  b->sectionWidth = 30;
  b->draftAngle = 10;
  b->channelType = CT_Full;
  b->blend = false;
  for (CHANNEL& c : b->channel) {
    c.angle = 0;
    c.mesh = nullptr;
    c.diameter = 200;
    c.drop = 0;
  }
  return b;
}

TEST(Wire, PrebenchProfileIsTheSixPointBlock) {
  auto b = Sample();
  // The output starts non-empty, to show that ch_Wire replaces its contents rather than appending.
  Crv2 out{{1, 2, 3}};
  ASSERT_FALSE(ch_Wire(*b, -1, out));
  // t = R tan 5°, about 43.74, is the apex height at the centre. The profile closes by repeating
  // its first point (R, t).
  const double R = 500, h = 50, t = 500 * std::tan(5 * kPi / 180);
  const double want[6][2] = {{R, t}, {2 * R, 0}, {2 * R, h + t}, {0, h + t}, {0, 0}, {R, t}};
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(out[i].x, want[i][0]) << i;
    EXPECT_DOUBLE_EQ(out[i].y, want[i][1]) << i;
    EXPECT_EQ(out[i].flag, 0) << i;
  }
}

TEST(Wire, HighestSlotAtExactly180WithASurface) {
  auto b = Sample();
  CTriangleMesh m;
  EXPECT_EQ(ch_WireChannel(*b), -1);
  b->channel[2].angle = 180.0;
  b->channel[2].mesh = &m;
  b->channel[5].angle = 180.0;
  b->channel[5].mesh = &m;
  b->channel[7].angle = 180.0;  // no surface
  b->channel[8].angle = 180.0000001;
  b->channel[8].mesh = &m;
  // Channel 7 has no mesh and channel 8 is not exactly 180, so of 2 and 5 the higher index, 5,
  // wins. Adding channel 9 moves the choice to 9.
  EXPECT_EQ(ch_WireChannel(*b), 5);
  b->channel[9].angle = 180.0;
  b->channel[9].mesh = &m;
  EXPECT_EQ(ch_WireChannel(*b), 9);
}

// Sub-curves of a DCRV list (first point of each carries CRV_SUBCRV).
std::vector<Crv2> Split(const Crv2& pts) {
  std::vector<Crv2> parts;
  for (const DCRV& p : pts) {
    if (p.flag & CRV_SUBCRV) parts.emplace_back();
    parts.back().push_back(p);
  }
  return parts;
}

TEST(Wire, ChannelSectionsAreMirroredBlocksStackedApart) {
  for (int type : {CT_Full, CT_Half, CT_ThreeQuarter, CT_Height}) {
    for (bool blend : {false, true}) {
      auto b = Sample();
      b->channelType = type;
      b->channelHeight = 220;
      b->blend = blend;
      b->channel[3].drop = 40;
      Crv2 out;
      ASSERT_FALSE(ch_Wire(*b, 3, out));
      const auto parts = Split(out);
      ASSERT_EQ(parts.size(), 2u);
      ASSERT_EQ(out[0].flag, CRV_SUBCRV);
      for (const Crv2& s : parts) {
        const size_t n = s.size();
        ASSERT_GE(n, 7u);
        // Mirroring pairs point k with point n-1-k, and an odd count leaves the middle point on
        // the axis.
        EXPECT_EQ(n % 2, 1u);  // mirrored about its middle point (the block's top centre)
        for (size_t k = 0; k < n; ++k) {
          // The x values of mirrored points add up to 2R = 1000.
          EXPECT_NEAR(s[k].x + s[n - 1 - k].x, 2 * 500.0, 1e-9) << type << blend << k;
          EXPECT_NEAR(s[k].y, s[n - 1 - k].y, 1e-12);
          if (k > 0) {
            EXPECT_EQ(s[k].flag, 0);
          }
        }
      }
      // The first profile starts at the origin corner; the block spans 2R.
      double minX = 1e9, maxX = -1e9, minY = 1e9, maxYA = -1e9, minYB = 1e9;
      for (const DCRV& p : parts[0]) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxYA = std::max(maxYA, p.y);
      }
      for (const DCRV& p : parts[1]) minYB = std::min(minYB, p.y);
      EXPECT_NEAR(minX, 0.0, 1e-9);
      EXPECT_NEAR(maxX, 1000.0, 1e-9);
      EXPECT_NEAR(minY, 0.0, 1e-9);
      EXPECT_GT(minYB, maxYA);  // the second profile stands above the first
    }
  }
}

TEST(Wire, BlendOffSectionsDifferOnlyByTheDrop) {
  auto b = Sample();
  b->channel[1].drop = 0;
  Crv2 out;
  ASSERT_FALSE(ch_Wire(*b, 1, out));
  const auto parts = Split(out);
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_EQ(parts[0].size(), parts[1].size());
  // The vertical shift is taken from the first points; every other point must show the same shift.
  const double dy = parts[1][0].y - parts[0][0].y;
  for (size_t k = 0; k < parts[0].size(); ++k) {
    EXPECT_DOUBLE_EQ(parts[1][k].x, parts[0][k].x);
    EXPECT_NEAR(parts[1][k].y - parts[0][k].y, dy, 1e-9);
  }
}

TEST(Wire, SectionIsCutAtTheApexLine) {
  auto b = Sample();
  b->apexAngle = 20;  // steep enough that the walls meet the apex line
  Crv2 out;
  ASSERT_FALSE(ch_Wire(*b, 0, out));
  const auto parts = Split(out);
  // t = 500 tan 20°, about 182.0.
  const double R = 500, t = 500 * std::tan(20 * kPi / 180);
  // In block coordinates the apex line runs from (R, t) at the centre to (2R, 0) and (0, 0).
  int onApex = 0;
  for (const DCRV& p : parts[0]) {
    // Apex height at x: t at x = R, falling linearly to 0 at x = 0 and x = 2R.
    const double lineY = t * (1 - std::fabs(p.x - R) / R);
    EXPECT_GE(p.y, lineY - 1e-6) << p.x;  // nothing below the apex line
    // Counts points lying exactly on the apex line, leaving out the centre point and the ends at y
    // = 0.
    if (std::fabs(p.y - lineY) < 1e-9 && std::fabs(p.x - R) > 1e-6 && p.y > 1e-9) ++onApex;
  }
  EXPECT_EQ(onApex, 2);  // the two wall cuts
}

TEST(Wire, DraftOf90DegreesFails) {
  auto b = Sample();
  b->draftAngle = 90;
  Crv2 out{{1, 2, 0}};
  // The failure returns true and also empties the output.
  EXPECT_TRUE(ch_Wire(*b, 0, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
