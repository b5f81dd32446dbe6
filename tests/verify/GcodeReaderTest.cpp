// Reading programs back: what this program writes, what a shop changes by hand, and a clear
// refusal naming the line for anything whose motion cannot be followed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "post/GcodeReader.h"

namespace {

GC_PROGRAM Read(const std::string& text) {
  GC_PROGRAM p;
  std::string error;
  EXPECT_TRUE(gc_ReadProgram(text, p, error)) << error;
  return p;
}

TEST(GcodeReader, FollowsModalMotionUnitsAndComments) {
  const GC_PROGRAM p = Read(
      "(BLOCK THICKNESS: 120 mm)\r\nS6000\r\nG21 (METRIC)\r\n%\r\nG0Z125.40\r\nG0X10.00Y0.00\r\n"
      "G1Z5.00F1270\r\nX20.00Z4.00F2844 ; a comment\r\nN10 G20 G1 X1.0000\r\n");
  EXPECT_DOUBLE_EQ(p.blockThickness, 120.0);
  ASSERT_EQ(p.moves.size(), 5u);
  EXPECT_EQ(p.moves[0].kind, GC_MOVE::Rapid);
  EXPECT_TRUE(std::isnan(p.moves[0].from.z) && std::isnan(p.moves[0].to.x));
  EXPECT_DOUBLE_EQ(p.moves[0].to.z, 125.4);
  EXPECT_EQ(p.moves[1].line, 6);
  EXPECT_EQ(p.moves[2].kind, GC_MOVE::Feed);
  EXPECT_DOUBLE_EQ(p.moves[2].feed, 1270.0);
  EXPECT_EQ(p.moves[3].kind, GC_MOVE::Feed);  // G1 is modal
  EXPECT_DOUBLE_EQ(p.moves[3].from.x, 10.0);
  EXPECT_DOUBLE_EQ(p.moves[3].to.z, 4.0);
  EXPECT_DOUBLE_EQ(p.moves[4].to.x, 25.4);  // inches from G20 on
  EXPECT_DOUBLE_EQ(p.moves[4].to.z, 4.0);
}

TEST(GcodeReader, MachineCoordinatesRetractToTheTopOfTheTravel) {
  // The default header's retract carries no motion word: it is taken as a rapid.
  const GC_PROGRAM p = Read("G0 X5 Y5 Z50\nG53Z0  (GO UP)\nG0 X10 Y10\nG0 Z30\n");
  EXPECT_EQ(p.moves[1].kind, GC_MOVE::Rapid);
  ASSERT_EQ(p.moves.size(), 4u);
  EXPECT_TRUE(std::isinf(p.moves[1].to.z));
  EXPECT_TRUE(std::isinf(p.moves[2].to.z));
  EXPECT_DOUBLE_EQ(p.moves[3].to.z, 30.0);
  EXPECT_TRUE(std::isinf(p.moves[3].from.z));
}

TEST(GcodeReader, ArcsKeepTheirCentreAndFollowTheCircle) {
  const GC_PROGRAM p = Read("G0 X10 Y0 Z5\nG3 X0 Y10 Z4 I-10 J0\nG2 X10 Y0 I0 J-10\n");
  ASSERT_EQ(p.moves.size(), 3u);
  EXPECT_EQ(p.moves[1].kind, GC_MOVE::ArcCCW);
  EXPECT_DOUBLE_EQ(p.moves[1].centre.x, 0.0);
  std::vector<CVec3> pts;
  gc_ArcPoints(p.moves[1], 0.001, pts);
  ASSERT_GT(pts.size(), 10u);
  for (const CVec3& q : pts) {
    EXPECT_NEAR(std::hypot(q.x, q.y), 10.0, 1e-9);
    EXPECT_GE(q.x, -1e-9);  // the quarter through the first quadrant, not the long way
    EXPECT_GE(q.y, -1e-9);
  }
  EXPECT_DOUBLE_EQ(pts.back().z, 4.0);
  EXPECT_NEAR(pts[pts.size() / 2].z, 4.5, 0.05);  // helical: Z falls along the arc
}

// A machine file may set path blending with the controller's expressions: it moves nothing.
TEST(GcodeReader, PathControlMayComputeItsTolerance) {
  const GC_PROGRAM p =
      Read("G64 P[0.005 - 0.0048 * [1 - #<_metric>]] Q0.01 (BLEND)\nG0 X1 Y2 Z3\n");
  ASSERT_EQ(p.moves.size(), 1u);
  EXPECT_DOUBLE_EQ(p.moves[0].to.y, 2.0);
}

TEST(GcodeReader, RefusesWhatItCannotFollowNamingTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"G0 X1\nG91 G0 X1\n", "line 2: G91 cannot be followed"},
      {"G0 X0 Y0 Z0\nG2 X10 Y0 R5\n", "line 2: R5 cannot be followed"},
      {"G0 X0 Y0 Z0\nG2 X10 Y0\n", "line 2: arc without I or J"},
      {"G0 X0 Y0 Z0\nG2 X10 Y0 I3 J0\n", "line 2: arc end not on its circle"},
      {"G0 X1 (open comment\n", "line 1: a comment without its closing ')'"},
      {"G0 A10\n", "line 1: A10 cannot be followed"},
      {"G28\n", "line 1: G28 cannot be followed"},
      {"G53 G0 Z-5\n", "line 1: G53 below the machine's Z zero cannot be followed"},
      {"G1 X1e5\n", "line 1: E5 cannot be followed"},
      {"G64 P[0.005\n", "line 1: 'P' with an expression without its closing ']'"},
      {"G0 X[1 + 2]\n", "line 1: 'X' without a number"},
  };
  for (const auto& c : cases) {
    GC_PROGRAM p;
    std::string error;
    EXPECT_FALSE(gc_ReadProgram(c.text, p, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

}  // namespace
