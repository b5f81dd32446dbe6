/*
 * Exercises the command-line tool's simulate and dxf commands, then checks only the files and
 * messages they leave behind. Each run uses a private application folder inside a temporary
 * directory. Exit code 0 means success, 2 means bad usage or refused input, and 1 means a
 * calculation error. Binary STL output is checked through its header facet count and its byte
 * size. DXF output is split into CR LF lines and read as group-code/value pairs for the x, y
 * coordinates and entity names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Single quotes keep a path with spaces as one argument; a quote inside the path is passed on as
// it stands.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Every run gets a private application folder (no real settings or tool files).
int Cli(const testsupport::TempDir& dir, const std::string& args, std::string* err = nullptr) {
  // Standard output is not collected; the tool's messages land in err only when a string is
  // passed.
  return testsupport::RunCli("--appdir " + Q(dir.File("app")) + " " + args, nullptr, err);
}

std::string Sample(const std::string& name) {
  return testsupport::SourcePath("samples/" + name + ".PRE");
}

// A small project made with the record commands: radius 200, one channel from 180 degrees.
std::string SmallProject(const testsupport::TempDir& dir, const std::string& name,
                         const std::string& settings) {
  // Both commands are checked with EXPECT, so a failure is reported but the path is still
  // returned; an empty settings string leaves only a trailing space on the set line.
  const std::string file = dir.File(name + ".PRE");
  EXPECT_EQ(Cli(dir, "new " + Q(file)), 0);
  EXPECT_EQ(Cli(dir, "set " + Q(file) + " radius=200 outletDiameter=150 channel[3].enabled=1 " +
                         settings),
            0);
  return file;
}

// A binary STL has an 80-byte header, a 32-bit facet count at offset 80, then 50 bytes per facet.
// Anything shorter than 84 bytes counts as 0 facets. memcpy avoids an unaligned read and takes
// host byte order.
uint32_t StlCount(const std::string& file) {
  const std::vector<unsigned char> b = testsupport::ReadBytes(file);
  if (b.size() < 84) return 0;
  uint32_t v;
  std::memcpy(&v, &b[80], 4);
  return v;
}

TEST(CliSimulate, WritesTheSimulatedSurface) {
  testsupport::TempDir dir;
  const std::string coarse = dir.File("coarse.STL"), fine = dir.File("fine.STL");
  std::string err;
  ASSERT_EQ(Cli(dir, "simulate " + Q(Sample("junction2")) + " -o " + Q(coarse) + " --jobs 2", &err),
            0)
      << err;
  EXPECT_NE(err.find("coarse.STL"), std::string::npos) << err;
  // The default grid step appears in the messages along with the output file name.
  EXPECT_NE(err.find("grid step 5.08 mm"), std::string::npos) << err;
  // A step below the floor runs at 3.81 mm: about (5.08 / 3.81)^2 times the cells.
  ASSERT_EQ(
      Cli(dir, "simulate " + Q(Sample("junction2")) + " -o " + Q(fine) + " --resolution 1 --jobs 1",
          &err),
      0);
  EXPECT_NE(err.find("grid step 3.81 mm"), std::string::npos) << err;
  const uint32_t a = StlCount(coarse), b = StlCount(fine);
  // The size must be exactly 84 + 50 × count, so the header count matches the body that was
  // written.
  EXPECT_EQ(testsupport::ReadBytes(coarse).size(), 84u + 50u * a);
  EXPECT_EQ(testsupport::ReadBytes(fine).size(), 84u + 50u * b);
  EXPECT_GT(a, 10000u);
  // (5.08 / 3.81)² ≈ 1.78, so the fine surface must have at least half again as many facets as the
  // coarse one, leaving room below the ideal ratio.
  EXPECT_GT(b, a * 3 / 2);
}

TEST(CliSimulate, RefusesOverwriteAndBadInput) {
  testsupport::TempDir dir;
  const std::string out = dir.File("out.STL");
  testsupport::WriteText(out, "keep");
  std::string err;
  // An existing file without --force gives exit 2, a hint naming --force, and untouched contents.
  EXPECT_EQ(Cli(dir, "simulate " + Q(Sample("junction2")) + " -o " + Q(out), &err), 2);
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(testsupport::ReadText(out), "keep");
  for (const char* bad :
       {"--resolution 0", "--resolution abc", "--jobs 0", "--jobs 2x", "--bogus"}) {
    // Each bad number, trailing garbage or unknown option is a usage error; the final check shows
    // n.STL was never created.
    EXPECT_EQ(
        Cli(dir, "simulate " + Q(Sample("junction2")) + " -o " + Q(dir.File("n.STL")) + " " + bad),
        2)
        << bad;
  }
  // A missing project is also exit 2, and the message names the file.
  EXPECT_EQ(
      Cli(dir, "simulate " + Q(dir.File("missing.PRE")) + " -o " + Q(dir.File("m.STL")), &err), 2);
  EXPECT_NE(err.find("missing.PRE"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("m.STL")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("n.STL")));
}

// Lines of a DXF file (CR LF).
std::vector<std::string> DxfLines(const std::string& file) {
  std::vector<std::string> lines;
  const std::string text = testsupport::ReadText(file);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// x, y of every VERTEX or POINT, in file order.
std::vector<std::pair<double, double>> DxfPoints(const std::vector<std::string>& l) {
  // Group code 10 is followed by the x value and code 20 by the y value, so a match needs l[i] ==
  // "10" and l[i+2] == "20". Every index is tried, not only code lines. atof gives 0 for text it
  // cannot read.
  std::vector<std::pair<double, double>> pts;
  for (size_t i = 0; i + 3 < l.size(); ++i)
    if (l[i] == "10" && l[i + 2] == "20")
      pts.emplace_back(std::atof(l[i + 1].c_str()), std::atof(l[i + 3].c_str()));
  return pts;
}

int Count(const std::vector<std::string>& l, const std::string& what) {
  int n = 0;
  // Comparison is exact, with no trimming, so "POLYLINE" must fill the whole line.
  for (const std::string& s : l) n += s == what;
  return n;
}

TEST(CliDxf, PrebenchBlockInInches) {
  testsupport::TempDir dir;
  const std::string mm = dir.File("mm.DXF"), inch = dir.File("in.DXF");
  // junction2 has no channel at 180 degrees: the six-point block of radius 508, apex 101.6.
  ASSERT_EQ(Cli(dir, "dxf prebench " + Q(Sample("junction2")) + " -o " + Q(mm) +
                         " --metric --clearance 50.8"),
            0);
  // 2 in of clearance is the 50.8 mm of the metric run, so both files describe the same outline.
  ASSERT_EQ(Cli(dir, "dxf prebench " + Q(Sample("junction2")) + " -o " + Q(inch) +
                         " --imperial --clearance 2"),
            0);
  const auto lm = DxfLines(mm), li = DxfLines(inch);
  ASSERT_GT(lm.size(), 8u);
  // The eighth line holds a units code that differs between the two files: "  4" for metric, "  1"
  // for imperial.
  EXPECT_EQ(lm[7], "  4");
  EXPECT_EQ(li[7], "  1");
  const auto pm = DxfPoints(lm), pi = DxfPoints(li);
  // The first and last points are equal, closing the outline. The top at 152.4 equals the apex
  // 101.6 plus the 50.8 clearance, and the width 1016 is twice 508.
  const double want[6][2] = {{508, 101.6}, {1016, 0}, {1016, 152.4},
                             {0, 152.4},   {0, 0},    {508, 101.6}};
  ASSERT_EQ(pm.size(), 6u);
  ASSERT_EQ(pi.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(pm[i].first, want[i][0], 1e-5) << i;
    EXPECT_NEAR(pm[i].second, want[i][1], 1e-5) << i;
    // Inch coordinates are the millimetre values over 25.4, for example 1016 / 25.4 = 40.
    EXPECT_NEAR(pi[i].first, want[i][0] / 25.4, 1e-5) << i;
    EXPECT_NEAR(pi[i].second, want[i][1] / 25.4, 1e-5) << i;
  }
  EXPECT_EQ(Count(lm, "POLYLINE"), 1);
}

TEST(CliDxf, PrebenchThroughTheChannelAt180) {
  testsupport::TempDir dir;
  const std::string out = dir.File("sections.DXF");
  // rooftop has its one channel at 180 degrees: two section profiles.
  ASSERT_EQ(Cli(dir, "dxf prebench " + Q(Sample("rooftop")) + " -o " + Q(out) + " --metric"), 0);
  const auto l = DxfLines(out);
  // Each profile is a POLYLINE closed by its own SEQEND, and no loose POINT entities are written.
  EXPECT_EQ(Count(l, "POLYLINE"), 2);
  EXPECT_EQ(Count(l, "SEQEND"), 2);
  EXPECT_EQ(Count(l, "POINT"), 0);
}

TEST(CliDxf, ChannelContourClosedCurve) {
  testsupport::TempDir dir;
  const std::string project = SmallProject(dir, "channel", "type=BT_Channel baseShape=BS_RoofTop");
  const std::string out = dir.File("contour.DXF");
  std::string err;
  ASSERT_EQ(Cli(dir, "dxf channel " + Q(project) + " -o " + Q(out) + " --metric --offset 10", &err),
            0)
      << err;
  const auto l = DxfLines(out);
  EXPECT_EQ(Count(l, "POLYLINE"), 1);
  const auto p = DxfPoints(l);
  ASSERT_GT(p.size(), 20u);
  // Exact equality of the first and last points is required, so the curve must close on the very
  // same coordinates.
  EXPECT_EQ(p.front(), p.back());
  // No contour point may lie outside the radius of 200 set by SmallProject.
  for (const auto& q : p) EXPECT_LE(std::hypot(q.first, q.second), 200.0 + 1e-5);
}

TEST(CliDxf, ChannelContourErrorsWriteNothing) {
  testsupport::TempDir dir;
  const std::string junction = SmallProject(dir, "junction", "");
  const std::string out = dir.File("none.DXF");
  std::string err;
  // A junction's channel floors stay above the level of the contour: nothing is found.
  EXPECT_EQ(
      Cli(dir, "dxf channel " + Q(junction) + " -o " + Q(out) + " --metric --offset 10", &err), 1);
  EXPECT_NE(err.find("Error calculating channel contour"), std::string::npos) << err;
  // ... and why: the project is no channel.
  EXPECT_NE(err.find("no channel contour: this project is a junction"), std::string::npos) << err;
  // The message also names the setting that would make the project a channel.
  EXPECT_NE(err.find("type = BT_Channel"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(out));
  // A zero offset is checked after usage parsing and reported as a calculation error, exit 1.
  EXPECT_EQ(Cli(dir, "dxf channel " + Q(junction) + " -o " + Q(out) + " --metric --offset 0", &err),
            1);
  EXPECT_NE(err.find("Channel offset must be bigger than 0"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Bad usage.
  EXPECT_EQ(Cli(dir, "dxf channel " + Q(junction) + " -o " + Q(out) + " --clearance 3"), 2);
  EXPECT_EQ(Cli(dir, "dxf outline " + Q(junction) + " -o " + Q(out)), 2);
  EXPECT_EQ(Cli(dir, "dxf prebench " + Q(junction)), 2);
  EXPECT_EQ(Cli(dir, "dxf prebench " + Q(junction) + " -o " + Q(out) + " --clearance x"), 2);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
