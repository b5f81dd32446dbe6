// The program check on a flat plate, where every number follows from the geometry: rapids
// through the block, plunges, cuts into the part, stock left, and the stock a swept ball
// leaves against a dense sampling of the ball.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "model/Base.h"
#include "tests/support/RefDistance.h"
#include "verify/DeviationMap.h"
#include "verify/Verify.h"

namespace {

// A plate whose top lies at z = 10 over [-50, 50] in X and Y.
std::vector<VERIFY_TRI> Plate() {
  const CVec3 a(-50, -50, 10), b(50, -50, 10), c(50, 50, 10), d(-50, 50, 10);
  return {{a, b, c}, {a, c, d}};
}

VERIFY_SETUP Setup(int jobs = 1) {
  VERIFY_SETUP s;
  s.toolRadius = 5.0;
  s.blockTop = 20.0;
  s.blockHalfWidth = 60.0;
  s.resolution = 0.5;
  s.jobs = jobs;
  return s;
}

VERIFY_REPORT Check(const std::string& text, int jobs = 1) {
  GC_PROGRAM p;
  std::string error;
  EXPECT_TRUE(gc_ReadProgram(text, p, error)) << error;
  return verify_Program(p, Plate(), Setup(jobs));
}

const char* kSafe = "G0 Z30\nG0 X-40 Y0\nG1 Z10 F500\nX40\nG0 Z30\n";

TEST(Verify, ASafeProgramTouchesThePartAndLeavesTheStockItMust) {
  const VERIFY_REPORT r = Check(kSafe);
  EXPECT_TRUE(r.rapidHits.empty());
  EXPECT_TRUE(r.Safe(0.01));
  EXPECT_EQ(r.deepestPlunge.line, 3);
  EXPECT_NEAR(r.deepestPlunge.depth, 10.0, 1e-3);  // from the block top at 20 down to 10
  EXPECT_EQ(r.deepestCut.line, 4);
  EXPECT_NEAR(r.deepestCut.depth, 10.0, 1e-3);
  EXPECT_NEAR(r.gouge.depth, 0.0, 1e-9);   // the ball rests on the plate
  EXPECT_NEAR(r.leftoverMax, 10.0, 1e-3);  // untouched block over the plate
  // Beside the path the ball's flank leaves 5 - sqrt(25 - 9) = 1 mm at 3 mm off its centre.
  const int i = static_cast<int>(std::lround((0.0 - r.x0) / r.step));
  const int j = static_cast<int>(std::lround((3.0 - r.y0) / r.step));
  EXPECT_NEAR(r.deviation[static_cast<size_t>(j) * r.nx + i], 1.0, 1e-4);
}

TEST(Verify, RapidsIntoTheBlockAreFoundByLine) {
  const VERIFY_REPORT r = Check("G0 Z30\nG0 X-40 Y0\nG0 Z15\nG0 X40\nG0 Z30\n");
  // Down into the block, along through it, and back up out of it.
  ASSERT_EQ(r.rapidHits.size(), 3u);
  EXPECT_EQ(r.rapidHits[0].line, 3);
  EXPECT_NEAR(r.rapidHits[0].depth, 5.0, 1e-3);
  EXPECT_EQ(r.rapidHits[1].line, 4);
  EXPECT_EQ(r.rapidHits[2].line, 5);
  EXPECT_FALSE(r.Safe(0.01));
  // After the block is milled away there, the same rapid is harmless.
  const VERIFY_REPORT cut =
      Check("G0 Z30\nG0 X-40 Y0\nG1 Z12\nX40\nG0 Z30\nG0 X-40\nG0 Z15\nG0 X40\n");
  EXPECT_TRUE(cut.rapidHits.empty());
}

TEST(Verify, MovesAtAnUnknownHeightAreRapidHits) {
  const VERIFY_REPORT r = Check("G0 X10 Y10\nG0 Z30\n");
  ASSERT_EQ(r.rapidHits.size(), 1u);
  EXPECT_EQ(r.rapidHits[0].line, 1);
  EXPECT_TRUE(std::isinf(r.rapidHits[0].depth));
  // Climbing first, then moving over, is how every program must start.
  EXPECT_TRUE(Check("G0 Z30\nG0 X10 Y10\n").rapidHits.empty());
  // The machine's own retract makes the height known again.
  EXPECT_TRUE(Check("G53 G0 Z0\nG0 X10 Y10\nG0 Z30\n").rapidHits.empty());
}

TEST(Verify, ACutIntoThePartIsMeasuredAlongTheNormalAtItsLine) {
  const VERIFY_REPORT r = Check("G0 Z30\nG0 X-40 Y0\nG1 Z10\nX0 Z9.9\nX40 Z10\nG0 Z30\n");
  EXPECT_EQ(r.gouge.line, 4);
  EXPECT_NEAR(r.gouge.depth, 0.1, 1e-9);
  EXPECT_FALSE(r.Safe(0.01));
  EXPECT_TRUE(r.Safe(0.2));
  // The map shows it in the gouge colour.
  const int i = static_cast<int>(std::lround((0.0 - r.x0) / r.step));
  const int j = static_cast<int>(std::lround((0.0 - r.y0) / r.step));
  EXPECT_EQ(verify_DeviationColour(r.deviation[static_cast<size_t>(j) * r.nx + i], 0.01),
            verify_Legend(0.01, true).front().colour);
}

TEST(Verify, SameReportForAnyJobCount) {
  const std::string text =
      "G0 Z30\nG0 X-40 Y-20\nG1 Z10\nX40 Y20 Z11\nG2 X40 Y-20 I0 J-20\nG0 Z15\n";
  const VERIFY_REPORT one = Check(text, 1), three = Check(text, 3);
  ASSERT_EQ(one.deviation.size(), three.deviation.size());
  EXPECT_EQ(std::memcmp(one.deviation.data(), three.deviation.data(),
                        one.deviation.size() * sizeof(float)),
            0);
  ASSERT_EQ(one.rapidHits.size(), three.rapidHits.size());
  EXPECT_EQ(one.deepestCut.line, three.deepestCut.line);
  EXPECT_EQ(one.deepestCut.depth, three.deepestCut.depth);
  EXPECT_EQ(one.gouge.depth, three.gouge.depth);
}

// The stock a straight sloping move leaves, cell by cell, against the lowest point of the
// ball sampled at 20,000 places along the move.
TEST(Verify, SweptBallMatchesADenseSampling) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-20.0, 20.0), h(11.0, 18.0);
  for (int trial = 0; trial < 6; ++trial) {
    const CVec3 a(u(rng), u(rng), h(rng)), b(u(rng), u(rng), h(rng));
    char text[200];
    std::snprintf(text, sizeof text, "G0 Z40\nG0 X%.6f Y%.6f\nG1 Z%.6f\nX%.6f Y%.6f Z%.6f\n", a.x,
                  a.y, a.z, b.x, b.y, b.z);
    const VERIFY_REPORT r = Check(text);
    const double rad = 5.0;
    for (int j = 0; j < r.ny; j += 7)
      for (int i = 0; i < r.nx; i += 7) {
        const double x = r.x0 + i * r.step, y = r.y0 + j * r.step;
        double low = 20.0;  // the block's top
        for (int s = 0; s <= 20000; ++s) {
          const CVec3 c = a + (b - a) * (s / 20000.0);
          const double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
          if (d2 <= rad * rad) low = std::min(low, c.z + rad - std::sqrt(rad * rad - d2));
        }
        // The plunge at a also cuts straight down there.
        const double pd2 = (x - a.x) * (x - a.x) + (y - a.y) * (y - a.y);
        if (pd2 <= rad * rad) low = std::min(low, a.z + rad - std::sqrt(rad * rad - pd2));
        const double stock = r.deviation[static_cast<size_t>(j) * r.nx + i] + 10.0;
        if (std::isnan(stock)) continue;
        EXPECT_NEAR(stock, low, 2e-3) << trial << " at " << x << ", " << y;
      }
  }
}

// The stock left over a part of long slivers fanned round a point, with no cut: the block's
// top less the part's height, cell by cell, against the highest triangle over each cell
// centre; the same for one job and for three.
TEST(Verify, StockLeftOverSliversMatchesThePartsHeights) {
  std::vector<VERIFY_TRI> fan;
  for (int k = 0; k < 90; ++k) {
    const double t0 = 0.0698 * k, t1 = 0.0698 * (k + 1);
    fan.push_back({CVec3(3, -2, 15), CVec3(55 * std::cos(t0), 55 * std::sin(t0), 5 + 0.05 * k),
                   CVec3(55 * std::cos(t1), 55 * std::sin(t1), 9 - 0.03 * k)});
  }
  GC_PROGRAM p;
  std::string error;
  ASSERT_TRUE(gc_ReadProgram("G0 Z40\nG0 X0 Y0\n", p, error)) << error;
  const VERIFY_REPORT one = verify_Program(p, fan, ::Setup(1)),
                      three = verify_Program(p, fan, ::Setup(3));
  ASSERT_EQ(one.deviation.size(), three.deviation.size());
  EXPECT_EQ(std::memcmp(one.deviation.data(), three.deviation.data(),
                        one.deviation.size() * sizeof(float)),
            0);
  int checked = 0;
  for (int j = 0; j < one.ny; ++j)
    for (int i = 0; i < one.nx; ++i) {
      const double x = one.x0 + i * one.step, y = one.y0 + j * one.step;
      // Barycentric coordinates of the centre in each triangle; a centre on or near a border
      // is left out.
      double top = std::nan(""), margin = 1.0;
      for (const VERIFY_TRI& t : fan) {
        const double area =
            (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        const double u = ((t[1].x - x) * (t[2].y - y) - (t[2].x - x) * (t[1].y - y)) / area;
        const double v = ((t[2].x - x) * (t[0].y - y) - (t[0].x - x) * (t[2].y - y)) / area;
        const double w = 1.0 - u - v;
        margin = std::min(margin, std::fabs(std::min({u, v, w})));
        if (u > 0 && v > 0 && w > 0) {
          const double z = u * t[0].z + v * t[1].z + w * t[2].z;
          if (!(z <= top)) top = z;
        }
      }
      if (margin < 1e-6) continue;
      const float dev = one.deviation[static_cast<size_t>(j) * one.nx + i];
      if (std::isnan(top)) {
        EXPECT_TRUE(std::isnan(dev)) << x << ", " << y;
      } else {
        EXPECT_NEAR(dev, 20.0 - top, 1e-4) << x << ", " << y;
        ++checked;
      }
    }
  EXPECT_GT(checked, 20000);
}

}  // namespace

namespace {

// Post Process's check refuses a program that rapids into the block, naming the line, and
// lets one through whose rapids stay above it.
TEST(Verify, PostCheckNamesTheRapidThatTouchesTheBlock) {
  BASE b{};
  b.radius = 40.0;
  const PP_CHECK check = verify_PostCheck(b);
  EXPECT_EQ(check(PP_PROGRAM{"a.NC", "G0Z150\r\nG0X0Y0\r\nG1Z5F500\r\nG0Z150\r\n", 120.0, ""}), "");
  EXPECT_EQ(check(PP_PROGRAM{"a.NC", "G0Z150\r\nG0X0Y0\r\nG0Z100\r\nG0X30\r\n", 120.0, ""}),
            "line 3: a rapid move touches the raw block");
  EXPECT_EQ(check(PP_PROGRAM{"a.NC", "G0X0Y0\r\nG0Z150\r\n", 120.0, ""}),
            "line 1: the tool moves over at a height that is not known (it must climb first)");
}

// The quick answer (no stock milled when every rapid is above the block or climbs straight
// up from where the tool stands) names the same first line as milling the whole program.
TEST(Verify, PostCheckAgreesWithTheWholeCheckOnClimbsOutOfTheCut) {
  BASE b{};
  b.radius = 40.0;
  const PP_CHECK check = verify_PostCheck(b);
  struct CASE {
    const char* text;
    int line;  // first rapid through material, 0 for none
  } cases[] = {
      {"G0Z150\nG0X0Y0\nG1Z5F500\nX20\nG0Z150\nG0X-20\nG1Z5\nG0Z150\n", 0},
      // out of the cut on a slant: the ball drags through the slot's wall
      {"G0Z150\nG0X0Y0\nG1Z5F500\nG0X30Z150\n", 4},
      // a climb after a rapid into the block: the rapid is the fault
      {"G0Z150\nG0X0Y0\nG0Z50\nG0Z150\n", 3},
      // a climb from a place the tool was never taken to by this program's cut
      {"G0Z150\nG0X0Y0\nG1Z5F500\nG0Z150\nG0X20\nG0Z10\nG0Z150\n", 6},
  };
  for (const CASE& c : cases) {
    GC_PROGRAM p;
    std::string error;
    ASSERT_TRUE(gc_ReadProgram(c.text, p, error)) << error;
    VERIFY_SETUP s = verify_Setup(b, 120.0);
    const VERIFY_REPORT whole = verify_Program(p, {}, s);
    EXPECT_EQ(whole.rapidHits.empty() ? 0 : whole.rapidHits.front().line, c.line) << c.text;
    const std::string why = check(PP_PROGRAM{"a.NC", c.text, 120.0, ""});
    EXPECT_EQ(why, c.line
                       ? "line " + std::to_string(c.line) + ": a rapid move touches the raw block"
                       : "")
        << c.text;
  }
}

}  // namespace

namespace {

// A move of kilometres typed by hand is measured where it crosses the block, exactly.
TEST(Verify, AMoveFromFarAwayIsMeasuredWhereItCrossesTheBlock) {
  const VERIFY_REPORT r = Check("G0 Z30\nG0 X99999999999 Y0\nG1 Z12\nX-99999 Y0\nG0 Z30\n");
  EXPECT_EQ(r.deepestCut.line, 4);
  EXPECT_NEAR(r.deepestCut.depth, 8.0, 1e-3);  // from the block top at 20 down to 12
  EXPECT_LT(r.gouge.depth, 0.0);               // 2 mm clear of the plate
}

}  // namespace

namespace {

// The exact segment-to-triangle distance against points sampled along the segment.
TEST(Verify, SegmentTriangleDistanceMatchesSampling) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int trial = 0; trial < 300; ++trial) {
    const VERIFY_TRI t{CVec3(u(rng), u(rng), u(rng)), CVec3(u(rng), u(rng), u(rng)),
                       CVec3(u(rng), u(rng), u(rng))};
    CVec3 a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
    if (trial % 3 == 0) b = a + CVec3(0.01 * u(rng), 0.01 * u(rng), 0.01 * u(rng));  // short
    const double exact = verify_SegmentTriangle(a, b, t);
    double sampled = 1e300;
    const int n = 4000;
    for (int s = 0; s <= n; ++s)
      sampled = std::min(sampled, testref::PointTriangle(a + (b - a) * (double(s) / n), t));
    EXPECT_LE(exact, sampled + 1e-9) << trial;
    EXPECT_GE(exact, sampled - (b - a).Length() / n - 1e-9) << trial;
  }
}

}  // namespace
