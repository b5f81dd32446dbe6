/*
 * Checks the G-code writer end to end. It covers whole programs compared with stored files, the
 * words and feeds of single paths, and the header text. It also covers the questions and messages
 * shown through the recording front end, and the order of checking, confirming and committing
 * files. The fixture resets the machine and CNC settings, forces metric units and gives a base
 * whose top is at Z 100 on a 120 mm block. WriteOne makes the low-level calls in their order,
 * pp_Init, pp_Path, pp_Term, where false means success, and returns only the motion lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/Base.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadText;
using testsupport::TempDir;

// Splits a CR LF text into its lines; fails the test on a bare LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Every line must end in CR LF; the CR is cut off, and a last line with no LF stops the split
  // with a failure.
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << "unterminated last line";
    if (lf == std::string::npos) break;
    // lf > start keeps text[lf - 1] inside the line, so a bare LF fails the check instead of
    // reading the previous line's end.
    EXPECT_TRUE(lf > start && text[lf - 1] == '\r')
        << "line without CR: " << text.substr(start, lf - start);
    out.push_back(text.substr(start, lf - start - 1));
    start = lf + 1;
  }
  return out;
}

// The lines between "(...MILLING)" and the tail of a file written by pp_Path.
std::vector<std::string> Body(const std::string& file) {
  std::vector<std::string> all = Lines(ReadText(file)), body;
  bool in = false;
  for (const auto& l : all) {
    // (TAIL) is tested first, so neither it nor anything after it is collected.
    if (l == "(TAIL)") break;
    if (in) body.push_back(l);
    // The switch is set after the push, so the first MILLING comment itself is left out; any later
    // one would be kept as a body line.
    if (l.find("MILLING)") != std::string::npos) in = true;
  }
  return body;
}

class PostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cnc.Default();
    mac_Default(mac);
    savedMetric = Metric;
    // Metric is a global; it is saved here and restored in TearDown, so a test that switches units
    // cannot affect the next.
    Metric = true;
    base = std::make_unique<BASE>();
    base->blockThickness = 120.0;
    base->millPerimeter = false;
    base->min = CVec3(0, 0, 0);
    // The top at Z 100 sets the safe height seen below, G0Z125.40, which is 25.4 mm above it.
    base->max = CVec3(0, 0, 100);
  }
  void TearDown() override {
    Metric = savedMetric;
    cnc.Default();
    mac_Default(mac);
  }
  std::vector<std::string> WriteOne(PATHTYPE type, double zb, double zt,
                                    const std::vector<DCRV3>& p) {
    const std::string file = dir.File("one.NC");
    EXPECT_FALSE(pp_Init(file, "T"));
    pp_Path(type, zb, zt, p);
    EXPECT_FALSE(pp_Term());
    return Body(file);
  }
  TempDir dir;
  bool savedMetric = true;
  std::unique_ptr<BASE> base;
  // Records each message box and answers it from a queue, so tests can check what the user would
  // be asked.
  RecorderFrontEnd fe;
};

// Two sub-curves of two points each; CRV_SUBCRV marks the point where each one starts.
const std::vector<DCRV3> kFourPoints = {
    {10, 0, 5, CRV_SUBCRV}, {20, 0, 4, 0}, {20, 10, 4, CRV_SUBCRV}, {30, 10, 3, 0}};

}  // namespace

TEST_F(PostTest, FourPointExampleMatchesByteForByte) {
  CMillingResults r;
  r.mainPath = kFourPoints;
  const std::string name = dir.File("part");
  PP_OUTCOME out = pp_PostProcess(r, *base, name);
  // One path with no layers gives a single file: the given name plus .NC.
  ASSERT_EQ(out.written, std::vector<std::string>{name + ".NC"});
  EXPECT_EQ(out.failed, 0);
  EXPECT_EQ(ReadText(name + ".NC"),
            ReadText(testsupport::SourcePath("tests/data/post/four_points_metric.NC")));
  // No question is asked when no file of that name existed.
  EXPECT_TRUE(fe.boxes.empty());
  // Nothing but the finished file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PostTest, FourPointExampleInInches) {
  Metric = false;
  CMillingResults r;
  r.mainPath = kFourPoints;
  ASSERT_EQ(pp_PostProcess(r, *base, dir.File("inch")).written.size(), 1u);
  EXPECT_EQ(ReadText(dir.File("inch.NC")),
            ReadText(testsupport::SourcePath("tests/data/post/four_points_imperial.NC")));
}

TEST_F(PostTest, ImperialWritesInchesWithFourDecimalsAndFeedsPerInch) {
  Metric = false;
  // X 25.4 mm -> X1.0000; the point at zBottom runs at minFeed 2540 -> F100.0.
  const auto body = WriteOne(PT_Spiral, 0, 100, {{25.4, 0, 100, CRV_SUBCRV}, {50.8, 0, 0, 0}});
  // The plunge runs at F50.0, which is 1270 mm/min in inches, and the safe height of 125.40 mm
  // becomes 4.9370.
  const std::vector<std::string> expected = {"G0Z4.9370", "G0X1.0000Y0.0000", "G1Z3.9370F50.0",
                                             "X2.0000Z0.0000F100.0", "G0Z4.9370"};
  EXPECT_EQ(body, expected);
}

TEST_F(PostTest, ImperialTitleUsesInchDisplayAndQuote) {
  Metric = false;
  CMillingResults r;
  r.mainPath = kFourPoints;
  // 254 mm is exactly 10 inches, so the title shows 10 with an inch mark.
  base->blockThickness = 254.0;
  ASSERT_EQ(pp_PostProcess(r, *base, dir.File("inch")).failed, 0);
  const auto lines = Lines(ReadText(dir.File("inch.NC")));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "(BLOCK THICKNESS: 10\")");
  EXPECT_EQ(lines[2], "G20 (IMPERIAL)");
}

TEST_F(PostTest, ModalG1RepeatedPositionsAndFeedThreshold) {
  // feed(z) = 2540 + 76.2 z for zBottom 0, zTop 100.
  const auto body = WriteOne(PT_Spiral, 0, 100,
                             {{0, 0, 50, CRV_SUBCRV},
                              {10, 0, 50, 0},         // 6350
                              {20, 0, 50.1, 0},       // 6357.6: under 10 from 6350, not written
                              {30, 0, 50.2, 0},       // 6365.2: 15.2 from the last written
                              {30, 0, 50.200001, 0},  // same position: no line
                              {40, 0, 50.2, 0}});
  // G1 is written once and then kept modal, and unchanged coordinates are left out. A feed is
  // written, rounded to whole units, only when it moved by 10 or more from the last one written:
  // 6357.6 is dropped and 6365.2 becomes F6365. The point at 50.200001 rounds to the last position
  // and gives no line.
  const std::vector<std::string> expected = {"G0Z125.40",   "G0X0.00Y0.00", "G1Z50.00F1270",
                                             "X10.00F6350", "X20.00Z50.10", "X30.00Z50.20F6365",
                                             "X40.00",      "G0Z125.40"};
  EXPECT_EQ(body, expected);
}

TEST_F(PostTest, PerimeterRunsAtMaximumFeedAndSpiralBottomAtMinimum) {
  const auto perim =
      WriteOne(PT_Perimeter, 0, 100, {{100, 0, 90, CRV_SUBCRV}, {0, 100, 60, 0}, {-100, 0, 30, 0}});
  // The perimeter cuts at F10160, the feed for Z 100 by the formula above, even at Z 60. The next
  // line repeats no F because the feed is unchanged.
  const std::vector<std::string> expectedPerim = {"G0Z125.40",           "G0X100.00Y0.00",
                                                  "G1Z90.00F1270",       "X0.00Y100.00Z60.00F10160",
                                                  "X-100.00Y0.00Z30.00", "G0Z125.40"};
  EXPECT_EQ(perim, expectedPerim);
  // With zBottom 20, the point at Z 20 lies on the bottom and gets the minimum feed, 2540.
  const auto spiral = WriteOne(PT_Spiral, 20, 100, {{0, 0, 40, CRV_SUBCRV}, {5, 0, 20, 0}});
  ASSERT_EQ(spiral.size(), 5u);
  EXPECT_EQ(spiral[3], "X5.00Z20.00F2540");
}

TEST_F(PostTest, HeaderTextDropsCrAndEndsWithLineEnd) {
  struct Case {
    const char* header;
    std::vector<std::string> lines;
  } cases[] = {{"", {}}, {"A\r\nB", {"A", "B"}}, {"A\r\n", {"A"}}, {"X\rY\n\n", {"XY", ""}}};
  for (const auto& c : cases) {
    // snprintf keeps the text NUL-terminated within the header field whatever the case holds.
    std::snprintf(mac.macHeader, sizeof mac.macHeader, "%s", c.header);
    const std::string file = dir.File("h.NC");
    ASSERT_FALSE(pp_Init(file, "T"));
    ASSERT_FALSE(pp_Term());
    auto lines = Lines(ReadText(file));
    auto b = std::find(lines.begin(), lines.end(), "(HEADER)");
    auto e = std::find(lines.begin(), lines.end(), "(END HEADER)");
    ASSERT_TRUE(b != lines.end() && e != lines.end());
    EXPECT_EQ(std::vector<std::string>(b + 1, e), c.lines) << c.header;
  }
}

TEST_F(PostTest, LayersGiveOneNumberedFilePerLayer) {
  CMillingResults r;
  base->millPerimeter = true;
  // The first layer is 60 mm thick and the other two are 120 mm; each layer base takes its top
  // from these values.
  const double thickness[] = {60, 120, 120};
  for (int i = 0; i < 3; ++i) {
    r.layerPaths.push_back({{0, 0, 10.0 + i, CRV_SUBCRV}, {1, 0, 5, 0}});
    r.perimeterLayerPaths.push_back({{500, 0, thickness[i], CRV_SUBCRV}, {0, 500, 30, 0}});
    // The second layer has no last-layer perimeter path, so its file has one perimeter section
    // instead of two.
    r.perimeterLastLayerPaths.push_back(
        i == 1 ? std::vector<DCRV3>{}
               : std::vector<DCRV3>{{500, 0, 25, CRV_SUBCRV}, {0, 500, 0, 0}});
    r.layerThickness.push_back(thickness[i]);
    BASE lb{};
    lb.min = CVec3(0, 0, 0);
    lb.max = CVec3(0, 0, thickness[i]);
    r.layerBases.push_back(lb);
  }
  // An older file of the same name is replaced without a question.
  testsupport::WriteText(dir.File("base [2].NC"), "old");
  PP_OUTCOME out = pp_PostProcess(r, *base, dir.File("base"));
  ASSERT_EQ(out.written.size(), 3u);
  // The replaced layer file raised no question.
  EXPECT_TRUE(fe.boxes.empty());
  for (int i = 0; i < 3; ++i) {
    // Layer files are numbered from 1 in brackets after the base name, in the order of layerPaths.
    const std::string file = dir.File("base [" + std::to_string(i + 1) + "].NC");
    EXPECT_EQ(out.written[i], file);
    auto lines = Lines(ReadText(file));
    EXPECT_EQ(lines.front(), "(BLOCK THICKNESS " + std::string(i == 0 ? "60" : "120") + " mm)");
    EXPECT_EQ(lines.back(), "(END TAIL)");
    std::vector<std::string> kinds;
    for (const auto& l : lines) {
      if (l.find("MILLING)") != std::string::npos) kinds.push_back(l);
    }
    std::vector<std::string> expected = {"(PERIMETER MILLING)", "(SPIRAL MILLING)"};
    if (i != 1) expected.push_back("(PERIMETER MILLING)");
    EXPECT_EQ(kinds, expected) << i;
    // safe height above the layer's own top
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "G0Z" + std::string(i == 0 ? "85.40" : "145.40")),
        lines.end());
  }
}

TEST_F(PostTest, LayerFileMatchesExpectedOutput) {
  CMillingResults r;
  base->millPerimeter = true;
  r.layerPaths.push_back({{0, 0, 10, CRV_SUBCRV}, {1, 0, 0, 0}});
  r.perimeterLayerPaths.push_back({{500, 0, 60, CRV_SUBCRV}, {0, 500, 30, 0}});
  r.perimeterLastLayerPaths.push_back({{500, 0, 25, CRV_SUBCRV}, {0, 500, 0, 0}});
  r.layerThickness.push_back(60);
  BASE lb{};
  lb.max = CVec3(0, 0, 60);
  r.layerBases.push_back(lb);
  // Even a single layer gets a numbered name, "one [1].NC".
  ASSERT_EQ(pp_PostProcess(r, *base, dir.File("one")).written.size(), 1u);
  EXPECT_EQ(ReadText(dir.File("one [1].NC")),
            ReadText(testsupport::SourcePath("tests/data/post/layer_60mm.NC")));
}

TEST_F(PostTest, ExistingSingleFileIsReplacedOnlyAfterOk) {
  CMillingResults r;
  r.mainPath = kFourPoints;
  const std::string name = dir.File("exists");
  testsupport::WriteText(name + ".NC", "keep me");
  // The queued answer goes to the overwrite question; Cancel writes nothing and leaves the old
  // file as it was.
  fe.QueueAnswer(MsgResult::Cancel);
  PP_OUTCOME out = pp_PostProcess(r, *base, name);
  EXPECT_TRUE(out.cancelled);
  EXPECT_TRUE(out.written.empty());
  EXPECT_EQ(ReadText(name + ".NC"), "keep me");
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text, "The file already exist.\nDo you want to replace it?");
  EXPECT_EQ(fe.boxes[0].caption, "Confirm overwrite");
  EXPECT_EQ(fe.boxes[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(fe.boxes[0].icon, MsgIcon::Warning);
  // With Ok, the same call replaces the file with the normal output.
  fe.QueueAnswer(MsgResult::Ok);
  out = pp_PostProcess(r, *base, name);
  EXPECT_EQ(out.written.size(), 1u);
  EXPECT_EQ(ReadText(name + ".NC"),
            ReadText(testsupport::SourcePath("tests/data/post/four_points_metric.NC")));
}

TEST_F(PostTest, UncreatableFileWritesNothingAndTellsTheUser) {
  CMillingResults r;
  r.mainPath = kFourPoints;
  // The folder does not exist, so the file cannot be created; one error box is shown and the
  // failure is counted.
  const std::string name = dir.File("no such folder/part");
  PP_OUTCOME out = pp_PostProcess(r, *base, name);
  EXPECT_EQ(out.failed, 1);
  EXPECT_TRUE(out.written.empty());
  EXPECT_FALSE(std::filesystem::exists(name + ".NC"));
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].caption, "Error Message");
  // The writer ignores calls while no file is open.
  pp_Path(PT_Spiral, 0, 1, kFourPoints);
  pp_Move(true, 1, 2, 3);
  // pp_Term reports failure, since no file is open to close.
  EXPECT_TRUE(pp_Term());
}

TEST_F(PostTest, NothingToWriteOrCalculatingDoesNothing) {
  CMillingResults r;
  // Empty results have nothing to write, and results still being calculated are skipped too; no
  // file appears either way.
  EXPECT_TRUE(pp_PostProcess(r, *base, dir.File("x")).written.empty());
  r.mainPath = kFourPoints;
  r.calculating = true;
  EXPECT_TRUE(pp_PostProcess(r, *base, dir.File("x")).written.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.NC")));
}

TEST(PostNames, BaseNameCutsOnlyTheFilesExtension) {
  EXPECT_EQ(pp_BaseName("/a/b/part.NC"), "/a/b/part");
  EXPECT_EQ(pp_BaseName("/a/b/part.x.nc"), "/a/b/part.x");
  EXPECT_EQ(pp_BaseName("/a.b/part"), "/a.b/part");
  EXPECT_EQ(pp_BaseName("part"), "part");
  // Storing a choice returns the name without its extension and keeps the folder and extension in
  // the registry. The stored extension is NC even though the chosen name ended in .txt.
  EXPECT_EQ(pp_StoreChoice("/a/b/part.txt"), "/a/b/part");
  EXPECT_EQ(reg_Get(regkey::PpExt, ""), "NC");
  EXPECT_EQ(reg_Get(regkey::PpDir, ""), "/a/b");
}

TEST_F(PostTest, ARefusedProgramStopsTheCommandBeforeAnyFileIsWritten) {
  CMillingResults r;
  r.layerPaths = {kFourPoints, kFourPoints};
  r.layerThickness = {60, 60};
  const std::string name = dir.File("checked");
  std::vector<std::string> seen;
  // The checker sees each program before any file is written; a non-empty string refuses it. When
  // the second program is refused, neither file is written, no texts are kept, and one box names
  // the refused file and the reason.
  const PP_OUTCOME out = pp_PostProcess(r, *base, name, true, [&](const PP_PROGRAM& p) {
    seen.push_back(p.file);
    EXPECT_EQ(p.stockTop, 60.0);
    EXPECT_NE(p.text.find("(SPIRAL MILLING)"), std::string::npos);
    return seen.size() == 2 ? std::string("line 12: a rapid move touches the raw block")
                            : std::string();
  });
  EXPECT_TRUE(out.refused);
  EXPECT_TRUE(out.written.empty());
  EXPECT_TRUE(out.texts.empty());
  EXPECT_EQ(seen, (std::vector<std::string>{name + " [1].NC", name + " [2].NC"}));
  EXPECT_FALSE(std::filesystem::exists(name + " [1].NC"));
  EXPECT_FALSE(std::filesystem::exists(name + " [2].NC"));
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text, "Post processor file not written:\n" + name +
                                  " [2].NC\nline 12: a rapid move touches the raw block");
}

// The last word before the files go in place: a no leaves the old file as it was.
TEST_F(PostTest, NoBeforeTheCommitLeavesEverythingAsItWas) {
  CMillingResults r;
  r.mainPath = kFourPoints;
  const std::string name = dir.File("commit");
  testsupport::WriteText(name + ".NC", "old");
  int asked = 0;
  // The last callback is asked once, after the programs are ready; answering false cancels. The
  // folder then holds only the old file, with no temporary left.
  PP_OUTCOME out = pp_PostProcess(r, *base, name, true, {}, {}, [&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(out.cancelled);
  EXPECT_TRUE(out.written.empty());
  EXPECT_EQ(ReadText(name + ".NC"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")),
                          std::filesystem::directory_iterator()),
            1);  // no temporary left
  // ++asked > 0 is always true here, so this run commits and replaces the old file.
  out = pp_PostProcess(r, *base, name, true, {}, {}, [&] { return ++asked > 0; });
  ASSERT_EQ(out.written.size(), 1u);
  EXPECT_NE(ReadText(name + ".NC"), "old");
}

TEST_F(PostTest, ProgramsInMemoryAreWhatTheCommandWrites) {
  CMillingResults r;
  r.mainPath = kFourPoints;
  const std::string name = dir.File("mem");
  // pp_Programs builds the texts without touching the disk; stockTop is the block's 120 mm
  // thickness.
  const std::vector<PP_PROGRAM> programs = pp_Programs(r, *base, name);
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].file, name + ".NC");
  EXPECT_EQ(programs[0].stockTop, 120.0);
  EXPECT_FALSE(std::filesystem::exists(name + ".NC"));
  const PP_OUTCOME out = pp_PostProcess(r, *base, name);
  ASSERT_EQ(out.written.size(), 1u);
  EXPECT_EQ(programs[0].text, ReadText(name + ".NC"));
  // The estimates read the texts the command kept: the file as it is on disk.
  ASSERT_EQ(out.texts.size(), 1u);
  EXPECT_EQ(out.texts[0], ReadText(name + ".NC"));
}
