// mill --arcs end to end: every sample in mm and inches is milled with lines only and with
// arcs; each arc program passes the program check read from disk ('verify FILE --project'),
// and every arc stays within the tolerance of the lines it replaces, measured against the
// line program by the reference in tests/support/RefArc.h. The line counts and estimated
// times of both are printed for the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "post/TimeEstimate.h"
#include "tests/support/RefArc.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kTolerance = 0.005;
// Reference sampling: finer than the tolerance, coarse enough for programs of 100,000 lines.
constexpr double kStep = 0.002;

std::string Q(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> WrittenFiles(const std::string& out) {
  std::vector<std::string> files;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) files.push_back(line.substr(0, line.find('\t')));
  return files;
}

size_t CountLines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Case {
  const char* sample;
  const char* units;
};

class ArcPrograms : public ::testing::TestWithParam<Case> {
 protected:
  std::vector<std::string> Mill(const std::string& name, const std::string& extra) {
    const Case& c = GetParam();
    std::string out, err;
    EXPECT_EQ(testsupport::RunCli(
                  "--appdir " + Q(tmp_.File("app")) + " mill " +
                      Q(testsupport::SourcePath(std::string("samples/") + c.sample + ".PRE")) +
                      " -o " + Q(tmp_.File(name + ".NC")) + " " + c.units + extra,
                  &out, &err),
              0)
        << err;
    return WrittenFiles(out);
  }
  testsupport::TempDir tmp_;
};

TEST_P(ArcPrograms, ArcsPassTheCheckAndStayWithinTheToleranceOfTheLines) {
  const Case& c = GetParam();
  const std::vector<std::string> lines = Mill("lines", "");
  const std::vector<std::string> arcs = Mill("arcs", " --arcs 0.005");
  ASSERT_EQ(lines.size(), arcs.size());
  ASSERT_FALSE(arcs.empty());
  const std::string project = testsupport::SourcePath(std::string("samples/") + c.sample + ".PRE");
  size_t total = 0;
  for (size_t f = 0; f < arcs.size(); ++f) {
    const std::string arcText = testsupport::ReadText(arcs[f]);
    const std::string lineText = testsupport::ReadText(lines[f]);
    const refarc::Comparison cmp = refarc::CompareWithLines(arcText, lineText, kStep);
    ASSERT_TRUE(cmp.matched) << arcs[f] << ": " << cmp.mismatch;
    EXPECT_LE(cmp.worst, kTolerance) << arcs[f] << " line " << cmp.worstLine;
    total += cmp.arcs;

    std::string out, err;
    EXPECT_EQ(testsupport::RunCli("--appdir " + Q(tmp_.File("app")) + " --quiet verify " +
                                      Q(arcs[f]) + " --project " + Q(project),
                                  &out, &err),
              0)
        << arcs[f] << "\n"
        << out << err;

    // For the record: lines and estimated time without and with arcs, and the share a
    // machine of 200 blocks a second would spend starving.
    MACHINE_MOTION m;
    const TIME_ESTIMATE el = te_Estimate(lineText, m), ea = te_Estimate(arcText, m);
    m.maxBlockRate = 200.0;
    const TIME_ESTIMATE sl = te_Estimate(lineText, m), sa = te_Estimate(arcText, m);
    std::printf(
        "[record] %s %s file %zu: lines %zu -> %zu, arcs %zu, worst %.4f mm; time %s -> %s; "
        "at 200 blocks/s %s (starving %.0f%%) -> %s (starving %.0f%%)\n",
        c.sample, c.units, f + 1, CountLines(lineText), CountLines(arcText), cmp.arcs, cmp.worst,
        te_FormatDuration(el.seconds).c_str(), te_FormatDuration(ea.seconds).c_str(),
        te_FormatDuration(sl.seconds).c_str(), 100.0 * sl.starvedSeconds / sl.seconds,
        te_FormatDuration(sa.seconds).c_str(), 100.0 * sa.starvedSeconds / sa.seconds);
    // Fewer blocks can only shorten the time a block-rate-limited machine spends waiting.
    EXPECT_LE(sa.starvedSeconds, sl.starvedSeconds + 1e-9) << arcs[f];
  }
  EXPECT_GT(total, 0u) << "no arc in any file";
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ArcPrograms,
    ::testing::Values(Case{"junction8", "--metric"}, Case{"junction8", "--imperial"},
                      Case{"junction2", "--metric"}, Case{"junction2", "--imperial"},
                      Case{"deadend", "--metric"}, Case{"deadend", "--imperial"},
                      Case{"rooftop", "--metric"}, Case{"rooftop", "--imperial"},
                      Case{"channel", "--metric"}, Case{"channel", "--imperial"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.sample) + (info.param.units[2] == 'm' ? "_mm" : "_inch");
    });

TEST(ArcOption, RefusesToleranceOutOfRangeAndIsDescribed) {
  testsupport::TempDir tmp;
  const std::string project = testsupport::SourcePath("samples/channel.PRE");
  for (const char* bad : {"0.02", "0.0005", "-0.005", "abc", "nan"}) {
    std::string out, err;
    EXPECT_EQ(
        testsupport::RunCli("mill " + Q(project) + " -o " + Q(tmp.File("x.NC")) + " --arcs " + bad,
                            &out, &err),
        2)
        << bad;
    EXPECT_NE(err.find("--arcs needs a tolerance from 0.001 to 0.01 mm, or 0"), std::string::npos)
        << bad << ": " << err;
    EXPECT_FALSE(std::filesystem::exists(tmp.File("x.NC"))) << bad;
  }
  std::string help;
  ASSERT_EQ(testsupport::RunCli("mill --help", &help), 0);
  EXPECT_NE(help.find("--arcs MM"), std::string::npos);
}

}  // namespace
