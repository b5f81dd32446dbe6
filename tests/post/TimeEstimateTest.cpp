#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "core/Reg.h"
#include "post/TimeEstimate.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::RunCli;
using testsupport::SourcePath;
using testsupport::TempDir;

// Feed 6000 mm/min = 100 mm/s; rapid 10000 mm/min = 166.67 mm/s; 500 mm/s².
const MACHINE_MOTION kMachine{10000.0, 500.0};
constexpr double kMs = 0.0005;  // exact to the millisecond

double Estimate(const std::string& program) {
  const TIME_ESTIMATE e = te_Estimate(program, kMachine);
  EXPECT_TRUE(e.ok);
  return e.seconds;
}

// Worked by hand: the time to speed up from v0 to v is (v - v0)/a over (v² - v0²)/(2a).
TEST(TimeEstimate, HandComputedMoves) {
  struct Case {
    const char* what;
    const char* program;
    double seconds;
  } cases[] = {
      // 100 mm at 100 mm/s: 10 mm up in 0.2 s, 80 mm at speed in 0.8 s, 10 mm down in 0.2 s.
      {"long feed move", "G0X0Y0Z0\nG1X100F6000\n", 1.2},
      // 10 mm never reaches 100 mm/s: peak sqrt(a·L) = 70.711 mm/s, 2 × 70.711/500 s.
      {"short feed move", "G0X0Y0Z0\nG1X10F6000\n", 2.0 * std::sqrt(5000.0) / 500.0},
      // A right angle stops the machine: two long moves from rest to rest.
      {"right-angle corner", "G0X0Y0Z0\nG1X100F6000\nY100\n", 2.4},
      // Straight on through the middle point: one 200 mm move, 0.4 s ramps + 1.8 s at speed.
      {"straight continuation", "G0X0Y0Z0\nG1X100F6000\nX200\n", 2.2},
      // 1000 mm rapid at 166.667 mm/s: ramps of 27.778 mm in 1/3 s each, 944.444 mm at speed.
      {"rapid", "G0X0Y0Z0\nG0X1000\n", 2.0 / 3.0 + (1000.0 - 500.0 / 9.0) / (500.0 / 3.0)},
      // Inches: 4" at 236.22"/min = 100 mm/s over 101.6 mm: 1.2 s + 1.6 mm at speed.
      {"imperial feed move", "G20\nG0X0Y0Z0\nG1X4F236.2204724\n", 1.2 + 1.6 / 100.0},
      // A dwell of 2.5 s after a long move.
      {"dwell", "G0X0Y0Z0\nG1X100F6000\nG4P2.5\n", 3.7},
  };
  for (const Case& c : cases) EXPECT_NEAR(Estimate(c.program), c.seconds, kMs) << c.what;
}

// A 60 degree turn: the corner speed is half the feed (cos 60°), both moves long enough.
TEST(TimeEstimate, CornerSpeedFollowsTheAngle) {
  const double c = std::cos(M_PI / 3.0);
  const std::string program = "G0X0Y0Z0\nG1X100F6000\nX" + std::to_string(100.0 + 100.0 * c) + "Y" +
                              std::to_string(100.0 * std::sin(M_PI / 3.0)) + "\n";
  // Each move: 0.2 s up from rest (10 mm), 0.1 s down to 50 mm/s (7.5 mm) and 82.5 mm at speed.
  EXPECT_NEAR(Estimate(program), 2.0 * (0.2 + 0.1 + 0.825), kMs);
}

// The machine's rapid rate caps a feed programmed faster than the machine can go.
TEST(TimeEstimate, FeedAboveRapidRateRunsAtRapidRate) {
  EXPECT_NEAR(Estimate("G0X0Y0Z0\nG1X1000F50000\n"), Estimate("G0X0Y0Z0\nG0X1000\n"), 1e-9);
}

// Unknown positions, machine-coordinate moves, comments and the program end.
TEST(TimeEstimate, WhatCountsAsAMove) {
  // A first coordinate on an axis counts no length; G53 makes Z unknown again.
  EXPECT_NEAR(Estimate("G0X50\nG53Z0 (GO UP)\nG0Z100\nG1X150F6000\n"), 1.2, kMs);
  // Comments are not words; a move after M30 is not run.
  EXPECT_NEAR(Estimate("G0X0Y0Z0 (X500)\nG1X100F6000 ; Y300\nM30\nG0X900\n"), 1.2, kMs);
  // Relative moves count their own length.
  EXPECT_NEAR(Estimate("G91\nG1X50F6000\nX50\n"), 1.2, kMs);
  const TIME_ESTIMATE e = te_Estimate("G0X0Y0Z0\nG1X100F6000\nG0Z25\n", kMachine);
  EXPECT_EQ(e.moves, 2);
  EXPECT_DOUBLE_EQ(e.feedLength, 100.0);
  EXPECT_DOUBLE_EQ(e.rapidLength, 25.0);
  EXPECT_FALSE(te_EstimateFile("/nonexistent/x.NC", kMachine).ok);
}

TEST(TimeEstimate, MachineValuesFromSettingsFallBackToDefaults) {
  reg_Set(kRegRapidRate, 4000.0);
  reg_Set(kRegAcceleration, -3.0);
  const MACHINE_MOTION m = te_MachineMotion();
  EXPECT_DOUBLE_EQ(m.rapidRate, 4000.0);
  EXPECT_DOUBLE_EQ(m.acceleration, MACHINE_MOTION{}.acceleration);
  reg_Set(kRegRapidRate, std::nan(""));
  EXPECT_DOUBLE_EQ(te_MachineMotion().rapidRate, MACHINE_MOTION{}.rapidRate);
}

TEST(TimeEstimate, DescriptionStatesTheMachineValues) {
  TIME_ESTIMATE e;
  e.ok = true;
  e.seconds = 3723.4;
  EXPECT_EQ(te_Describe(e, kMachine),
            "estimated machining time 1:02:03 (rapid 10000 mm/min, acceleration 500 mm/s\xc2\xb2)");
  EXPECT_EQ(te_FormatDuration(59.5), "0:01:00");
}

// Sum of length / feed over the moves of a file written by the post processor, read with a
// parser of its own (the writer's format only: G0/G1, X Y Z F, comments in brackets).
double PlainSeconds(const std::string& file, double rapidRate) {
  std::istringstream in(testsupport::ReadText(file));
  std::string line;
  double p[3] = {NAN, NAN, NAN}, feed = 0.0;
  bool rapid = true, body = false;
  double t = 0.0;
  while (std::getline(in, line)) {
    if (line.rfind("(END HEADER)", 0) == 0) body = true;
    if (line.rfind("(TAIL)", 0) == 0) body = false;
    if (!body || line[0] == '(') continue;
    double q[3] = {p[0], p[1], p[2]};
    // Words are a letter and a number, with nothing between them.
    for (size_t i = 0; i < line.size();) {
      const char c = line[i];
      size_t end = i + 1;
      while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                   line[end] == '-' || line[end] == '.')) {
        ++end;
      }
      if (end > i + 1) {
        const double v = std::stod(line.substr(i + 1, end - i - 1));
        if (c == 'G') rapid = v == 0.0;
        if (c == 'F') feed = v;
        if (c >= 'X' && c <= 'Z') q[c - 'X'] = v;
      }
      i = end;
    }
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      if (!std::isnan(p[a]) && !std::isnan(q[a])) d2 += (q[a] - p[a]) * (q[a] - p[a]);
      p[a] = q[a];
    }
    t += std::sqrt(d2) / ((rapid ? rapidRate : std::min(feed, rapidRate)) / 60.0);
  }
  return t;
}

// Every sample milled by the command line: the estimate never beats the moves at full speed,
// and the acceleration costs a plausible share, not an order of magnitude.
TEST(TimeEstimate, SamplesNeverBelowLengthOverFeed) {
  TempDir tmp;
  int files = 0;
  for (const char* sample : {"junction8", "junction2", "deadend", "rooftop", "channel"}) {
    std::string out, err;
    ASSERT_EQ(RunCli("mill '" + SourcePath(std::string("samples/") + sample + ".PRE") + "' -o '" +
                         tmp.File(std::string(sample) + ".NC") + "' --metric",
                     &out, &err),
              0)
        << err;
  }
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
    const std::string file = entry.path().string();
    const TIME_ESTIMATE e = te_EstimateFile(file, kMachine);
    ASSERT_TRUE(e.ok) << file;
    const double plain = PlainSeconds(file, kMachine.rapidRate);
    EXPECT_GT(plain, 0.0) << file;
    EXPECT_GE(e.seconds, plain) << file;
    EXPECT_GE(e.seconds, e.plainSeconds) << file;
    // The computed machining time (not this test's run time): acceleration limits may slow
    // the program down, but not to ten times its length over feed.
    EXPECT_LT(e.seconds, 10.0 * plain) << file;
    ++files;
  }
  EXPECT_GE(files, 5);
}

// Arcs run along their length (helical: with the Z change), corners taken along their
// tangents. Worked by hand as above; a quarter circle of radius 100 is 50π mm long.
TEST(TimeEstimate, ArcsRunAlongTheirLength) {
  const double quarter = 50.0 * M_PI;
  struct Case {
    const char* what;
    const char* program;
    double seconds;
  } cases[] = {
      {"quarter circle", "G0X100Y0Z0\nG3X0Y100I-100J0F6000\n", 0.4 + (quarter - 20.0) / 100.0},
      {"helix", "G0X100Y0Z0\nG3X0Y100Z-50I-100J0F6000\n",
       0.4 + (std::hypot(quarter, 50.0) - 20.0) / 100.0},
      {"clockwise the long way", "G0X100Y0Z0\nG2X0Y100I-100J0F6000\n",
       0.4 + (3.0 * quarter - 20.0) / 100.0},
      {"full circle", "G0X100Y0Z0\nG2X100Y0I-100J0F6000\n", 0.4 + (4.0 * quarter - 20.0) / 100.0},
      {"inches", "G20\nG0X4Y0Z0\nG3X0Y4I-4J0F236.2204724\n",
       0.4 + (25.4 * 2.0 * M_PI - 20.0) / 100.0},
      // A line running on along the arc's tangent keeps its speed through the join.
      {"tangent line into arc", "G0X0Y-100Z0\nG1X100F6000\nG3X200Y0I0J100\n",
       0.4 + (100.0 + quarter - 20.0) / 100.0},
      // The arc ends heading -X; a line heading +Y turns a right angle and starts from rest.
      {"arc into a right angle", "G0X100Y0Z0\nG3X0Y100I-100J0F6000\nG1Y200\n",
       0.4 + (quarter - 20.0) / 100.0 + 1.2},
  };
  for (const Case& c : cases) EXPECT_NEAR(Estimate(c.program), c.seconds, kMs) << c.what;
  const TIME_ESTIMATE e = te_Estimate("G0X100Y0Z0\nG3X0Y100I-100J0F6000\nG1Y200\n", kMachine);
  EXPECT_EQ(e.arcs, 1);
  EXPECT_EQ(e.moves, 2);
  EXPECT_NEAR(e.feedLength, quarter + 100.0, 1e-9);
}

std::string Straight(int moves, double step) {
  std::string p = "G0X0Y0Z0\nG1F6000\n";
  for (int k = 1; k <= moves; ++k) p += "X" + std::to_string(k * step) + "\n";
  return p;
}

// A machine that takes 50 blocks a second spends at least 20 ms on every move: 100 moves of
// 1 mm at 100 mm/s (10 ms each at speed) take about 2 s instead of 1.2 s, and the time the
// moves lack of a block period is reported as starving.
TEST(TimeEstimate, BlockRateSetsTheShortestMoveTime) {
  MACHINE_MOTION slow = kMachine;
  slow.maxBlockRate = 50.0;
  const std::string program = Straight(100, 1.0);
  const TIME_ESTIMATE free = te_Estimate(program, kMachine);
  const TIME_ESTIMATE limited = te_Estimate(program, slow);
  EXPECT_NEAR(free.seconds, 1.2, kMs);
  EXPECT_EQ(free.starvedSeconds, 0.0);
  EXPECT_GE(limited.seconds, 100 * 0.02);
  EXPECT_LT(limited.seconds, 100 * 0.02 + 0.1);  // only the first moves, speeding up, are slower
  EXPECT_NEAR(limited.seconds - limited.starvedSeconds, free.seconds, 1e-9);
  EXPECT_GT(limited.starvedMoves, 90);
  // A rate the program never needs changes nothing.
  slow.maxBlockRate = 1000.0;
  EXPECT_NEAR(te_Estimate(program, slow).seconds, free.seconds, 1e-12);
  EXPECT_EQ(te_Estimate(program, slow).starvedSeconds, 0.0);

  // One arc is one block: a quarter circle as 90 lines starves a machine of 20 blocks a second,
  // as one arc it does not.
  slow.maxBlockRate = 20.0;
  std::string lines = "G0X100Y0Z0\nG1F6000\n";
  for (int k = 1; k <= 90; ++k) {
    const double a = k * M_PI / 180.0;
    lines +=
        "X" + std::to_string(100 * std::cos(a)) + "Y" + std::to_string(100 * std::sin(a)) + "\n";
  }
  EXPECT_GT(te_Estimate(lines, slow).starvedSeconds, 1.0);
  EXPECT_EQ(te_Estimate("G0X100Y0Z0\nG3X0Y100I-100J0F6000\n", slow).starvedSeconds, 0.0);
}

TEST(TimeEstimate, BlockRateFromSettingsAndInTheDescription) {
  // Other tests may leave unusable machine values behind.
  reg_Set(kRegRapidRate, MACHINE_MOTION{}.rapidRate);
  reg_Set(kRegAcceleration, MACHINE_MOTION{}.acceleration);
  reg_Set(kRegMaxBlockRate, 250.0);
  EXPECT_DOUBLE_EQ(te_MachineMotion().maxBlockRate, 250.0);
  reg_Set(kRegMaxBlockRate, -5.0);
  EXPECT_DOUBLE_EQ(te_MachineMotion().maxBlockRate, 0.0);
  EXPECT_NE(te_SettingsProblem().find("Machine.MaxBlockRate = -5 is outside"), std::string::npos);
  reg_Set(kRegMaxBlockRate, 0.0);
  EXPECT_EQ(te_SettingsProblem(), "");

  MACHINE_MOTION m = kMachine;
  m.maxBlockRate = 50.0;
  TIME_ESTIMATE e;
  e.ok = true;
  e.seconds = 200.0;
  EXPECT_EQ(te_Describe(e, m),
            "estimated machining time 0:03:20 (rapid 10000 mm/min, acceleration 500 mm/s\xc2\xb2, "
            "at most 50 blocks/s)");
  e.starvedSeconds = 30.0;
  EXPECT_EQ(te_Describe(e, m),
            "estimated machining time 0:03:20 (rapid 10000 mm/min, acceleration 500 mm/s\xc2\xb2, "
            "at most 50 blocks/s); more blocks than the machine takes: starving 15% of the time");
}

}  // namespace
