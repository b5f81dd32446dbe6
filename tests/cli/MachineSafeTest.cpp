// What a shop must be able to trust in every written program, checked from the files alone
// against the part that 'stl' writes for the same project: no rapid touches the raw block
// (a stock of columns milled by a sampled ball, in program order), the first move climbs
// before it moves over, and no cutting move - perimeter, spiral, scallop areas, links, every
// layer, mm and inch - brings the ball deeper into the part than 0.01 mm along the normal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RefGouge.h"
#include "tests/support/RefMilling.h"
#include "tests/support/TestSupport.h"

namespace {

using testref::Tri;

constexpr double kDepthBound = 0.01;
constexpr double kToolRadius = 12.7;  // the default tool's ball
constexpr double kRapidSlack = 0.05;  // the column stock's sampling

std::string Q(const std::string& s) { return "'" + s + "'"; }

struct Case {
  const char* name;
  const char* project;  // a sample, or "" for the default project of 'new'
  const char* set;      // values changed with 'set' first
  const char* units;    // "--metric" or "--imperial"
};

class MachineSafe : public ::testing::TestWithParam<Case> {
 protected:
  std::string Cli(const std::string& args) {
    std::string out, err;
    EXPECT_EQ(testsupport::RunCli("--appdir " + Q(tmp_.File("app")) + " " + args, &out, &err), 0)
        << args << "\n"
        << err;
    return out;
  }
  testsupport::TempDir tmp_;
};

TEST_P(MachineSafe, RapidsClearTheBlockAndNoCutGoesIntoThePart) {
  const Case& c = GetParam();
  const std::string project = tmp_.File("p.PRE");
  if (c.project[0]) {
    std::filesystem::copy_file(testsupport::SourcePath(std::string("samples/") + c.project),
                               project);
  } else {
    Cli("new " + Q(project));
  }
  if (c.set[0]) Cli("set " + Q(project) + " " + c.set);
  Cli("stl " + Q(project) + " -o " + Q(tmp_.File("p.stl")));
  const std::string shown = Cli("show " + Q(project));
  const size_t at = shown.find("\nradius = ");
  ASSERT_NE(at, std::string::npos);
  const double radius = std::atof(shown.c_str() + at + 10);
  // The part is what the surfaces bound inside the prebench: the channel surfaces run on
  // past its wall and below its floor.
  std::vector<Tri> part;
  for (const Tri& t : testref::ReadStl(testsupport::ReadBytes(tmp_.File("p.stl"))))
    testref::ClipToPrebench(t, radius, part);
  ASSERT_GT(part.size(), 100u);

  std::vector<std::string> files;
  const std::string listed =
      Cli("mill " + Q(project) + " -o " + Q(tmp_.File("p.NC")) + " " + c.units);
  for (size_t p = 0; p < listed.size();) {
    const size_t e = listed.find('\n', p);
    const std::string line = listed.substr(p, e - p);
    files.push_back(line.substr(0, line.find('\t')));
    p = e + 1;
  }
  ASSERT_FALSE(files.empty());

  double bottom = 0.0, deepest = -1e300;
  size_t cuts = 0;
  for (const std::string& f : files) {
    const testref::Program prog = testref::ReadProgram(testsupport::ReadText(f));
    ASSERT_FALSE(std::isnan(prog.blockThickness)) << f;
    const double top = prog.blockThickness;

    // The first move after the header only climbs.
    ASSERT_FALSE(prog.motions.empty());
    const testref::Motion& first = prog.motions.front();
    EXPECT_TRUE(first.rapid && std::isnan(first.to.x) && std::isnan(first.to.y) && first.to.z > top)
        << f << " line " << first.line << ": " << prog.lines[first.line - 1];

    // Rapids against the stock as the program leaves it at that moment.
    testref::ColumnStock stock(radius + 3 * kToolRadius, top, 2.0);
    std::vector<testref::Move> moves;
    for (const testref::Motion& m : prog.motions) {
      if (std::isnan(m.from.x) || std::isnan(m.from.y) || std::isnan(m.from.z) ||
          std::isnan(m.to.x) || std::isnan(m.to.y) || std::isnan(m.to.z)) {
        // Only the climb and the move over at its height may start from the unknown.
        EXPECT_TRUE(m.rapid && (std::isnan(m.from.z) || m.from.z > top))
            << f << " line " << m.line << ": " << prog.lines[m.line - 1];
        continue;
      }
      const double depth = stock.Sweep(m.from, m.to, kToolRadius, !m.rapid);
      if (m.rapid)
        EXPECT_LE(depth, kRapidSlack) << f << " line " << m.line << ": " << prog.lines[m.line - 1];
      else
        moves.push_back({m.from, m.to});
    }

    // Every cutting move against the part held by this file's block.
    const bool layered = files.size() > 1;
    std::vector<Tri> clipped;
    for (const Tri& t : part)
      testref::ClipToSlab(t, layered ? bottom : -1e300, layered ? bottom + top : 1e300, clipped);
    const testref::Buckets buckets(std::move(clipped), 10.0);
    deepest =
        std::max(deepest, testref::DeepestCut(moves, buckets, kToolRadius, layered ? bottom : 0.0));
    cuts += moves.size();
    bottom += top;
  }
  std::printf("%s: %zu files, %zu cutting moves, deepest cut into the part %.4f mm\n", c.name,
              files.size(), cuts, deepest);
  EXPECT_GT(cuts, 1000u);
  EXPECT_LE(deepest, kDepthBound) << c.name;

  // The program check agrees: a safe program.
  std::string out, err;
  EXPECT_EQ(
      testsupport::RunCli(
          "--appdir " + Q(tmp_.File("app")) + " verify " + Q(project) + " " + c.units, &out, &err),
      0)
      << out << err;
}

INSTANTIATE_TEST_SUITE_P(
    Projects, MachineSafe,
    ::testing::Values(
        Case{"Default", "", "", "--metric"},
        Case{"DefaultNoPerimeter", "", "millPerimeter=0", "--metric"},
        Case{"DefaultInch", "", "", "--imperial"},
        Case{"Junction8", "junction8.PRE", "", "--metric"},
        Case{"Junction2Scallops", "junction2.PRE", "scallops=1", "--metric"},
        Case{"DeadEnd", "deadend.PRE", "", "--metric"},
        Case{"RoofTop", "rooftop.PRE", "", "--imperial"},
        Case{"Channel", "channel.PRE", "", "--metric"},
        // As tall as the block, and a block much thinner than the part (several layers).
        Case{"PartAsTallAsBlock", "", "blockThickness=127", "--metric"},
        Case{"ThinBlock", "junction2.PRE", "blockThickness=60", "--metric"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
