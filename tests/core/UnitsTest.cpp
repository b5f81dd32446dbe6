/*
 * Checks length display and entry. The global Metric flag chooses millimetres or inches,
 * Units_curr formats a length given in millimetres, and Units_2mm converts typed or numeric values
 * back. Further helpers parse, round and clamp numbers. The AppFolder tests cover how the per-user
 * folder and its file names follow from XDG_DATA_HOME, the start path and overrides, and how an
 * unusable folder is reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/RecorderFrontEnd.h"
#include "core/Units.h"
#include "tests/support/TestSupport.h"

namespace {

// Restores the global Metric when the scope ends, so one test's unit choice cannot leak into
// another.
struct UnitsGuard {
  bool saved = Metric;
  ~UnitsGuard() { Metric = saved; }
};

struct DisplayCase {
  double mm;
  bool metric;
  const char* text;
};

TEST(UnitsDisplay, LengthsShowInTheChosenUnit) {
  UnitsGuard guard;
  // Metric shows up to two decimals, so 12.345 becomes 12.35. Inches divide by 25.4 and show up to
  // four decimals, so 1 mm becomes 0.0394. Trailing zeros are dropped, and values that round to
  // zero print as 0 without a minus sign (-0.004 mm, -0.0001 in).
  const DisplayCase cases[] = {
      {508, true, "508"},      {508, false, "20"},   {101.6, true, "101.6"},
      {101.6, false, "4"},     {5.08, true, "5.08"}, {5.08, false, "0.2"},
      {12.345, true, "12.35"}, {254, false, "10"},   {-0.005, true, "-0.01"},
      {0.004, true, "0"},      {-0.004, true, "0"},  {-0.0001, false, "0"},
      {1.0, false, "0.0394"},  {0.0, true, "0"},     {123456.789, true, "123456.79"},
  };
  for (const DisplayCase& c : cases) {
    Metric = c.metric;
    EXPECT_EQ(Units_curr(c.mm), c.text) << c.mm << (c.metric ? " mm" : " in");
  }
}

TEST(UnitsDisplay, TypedInchesComeBackAsMillimetres) {
  UnitsGuard guard;
  Metric = false;
  EXPECT_EQ(Units_curr(254.0), "10");
  EXPECT_DOUBLE_EQ(Units_2mm(std::string("10")), 254.0);
  EXPECT_DOUBLE_EQ(Units_2mm(2.0), 50.8);
  EXPECT_EQ(Units_Suffix(), " [\"]");
  Metric = true;
  // In metric, a comma is accepted as the decimal mark.
  EXPECT_DOUBLE_EQ(Units_2mm(std::string("12,5")), 12.5);
  EXPECT_EQ(Units_Suffix(), " [mm]");
}

TEST(UnitsDisplay, FineValueKeepsThreeOrFiveDecimals) {
  UnitsGuard guard;
  Metric = true;
  // Millimetres keep three decimals and inches five: 1 mm / 25.4 = 0.0393700... gives 0.03937.
  // Negative values round away from zero, so -1.2346 gives -1.235.
  EXPECT_DOUBLE_EQ(Units_currHiRes(1.23456), 1.235);
  EXPECT_DOUBLE_EQ(Units_currHiRes(-1.2346), -1.235);
  Metric = false;
  EXPECT_DOUBLE_EQ(Units_currHiRes(25.4), 1.0);
  EXPECT_DOUBLE_EQ(Units_currHiRes(1.0), 0.03937);
}

TEST(NumberEntry, ReadsTheLeadingNumberOnly) {
  // Parsing stops at the first character that cannot continue a number, and a comma counts as the
  // decimal point. So "1,234.5" reads as 1.234 and "1e" as 1. inf and hexadecimal are not
  // accepted, and an exponent that overflows gives HUGE_VAL.
  const std::pair<const char*, double> cases[] = {
      {"12,5", 12.5}, {"  7.25mm", 7.25}, {"abc", 0.0}, {"", 0.0},           {"1,234.5", 1.234},
      {"-3e2", -300}, {"+.5", 0.5},       {"1e", 1.0},  {"\t-0,25x", -0.25}, {"inf", 0.0},
      {"0x10", 0.0},  {"-", 0.0},         {".", 0.0},   {"1e400", HUGE_VAL}, {"7.", 7.0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(div_StrToFloat(text), value) << text;
}

TEST(NumberEntry, RoundAndClamp) {
  // Halves round away from zero. A digit count of -2 gives the same two decimals as 2 here: -1.125
  // becomes -1.13.
  EXPECT_EQ(div_RoundToDigits(2.5, 0), 3.0);
  EXPECT_EQ(div_RoundToDigits(-2.5, 0), -3.0);
  EXPECT_EQ(div_RoundToDigits(1.125, 2), 1.13);
  EXPECT_EQ(div_RoundToDigits(-1.125, -2), -1.13);
  EXPECT_EQ(div_RoundToDigits(7.0625, 3), 7.063);
  EXPECT_EQ(div_Clamp(-1, 0, 10), 0);
  EXPECT_EQ(div_Clamp(11, 0, 10), 10);
  EXPECT_EQ(div_Clamp(5, 0, 10), 5);
  EXPECT_EQ(div_Clamp(5, 10, 0), 10);  // lo wins when the bounds cross
}

class AppFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    div_SetAppFolder("");
    div_SetAppBaseName("");
    div_SetStartAppFilePath("");
    if (hadXdg_)
      setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  testsupport::TempDir tmp_;
  // Captured when the fixture is built, before any test body changes XDG_DATA_HOME, so TearDown
  // can restore the variable or remove it.
  bool hadXdg_ = std::getenv("XDG_DATA_HOME") != nullptr;
  std::string savedXdg_ = hadXdg_ ? std::getenv("XDG_DATA_HOME") : "";
};

TEST_F(AppFolder, NestedUnderDataHomeAndCreated) {
  setenv("XDG_DATA_HOME", tmp_.path().c_str(), 1);
  div_SetStartAppFilePath("/opt/vorn/bin/vornbase");
  // The folder is VORN/<base name> under the data home, and asking for it creates it on disk.
  const std::string expected = (tmp_.path() / "VORN" / "vornbase").string();
  EXPECT_EQ(div_GetAppFolder(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(div_GetAppFolderFileName(".SETTINGS"), expected + "/vornbase.SETTINGS");
  // The start path keeps only the directory part, including its trailing slash.
  EXPECT_EQ(div_GetStartAppFilePath(), "/opt/vorn/bin/");
}

TEST_F(AppFolder, BaseNameCutBeforeTheLastDot) {
  setenv("XDG_DATA_HOME", tmp_.path().c_str(), 1);
  div_SetStartAppFilePath("./tools/VornBase.v2.exe");
  // Only the last extension is cut off.
  EXPECT_EQ(div_GetAppBaseName(), "VornBase.v2");
  EXPECT_EQ(div_GetStartAppFilePath(), "./tools/");
  div_SetStartAppFilePath("vornbase");
  EXPECT_EQ(div_GetAppBaseName(), "vornbase");  // no extension: the whole name
  EXPECT_EQ(div_GetStartAppFilePath(), "");
  div_SetAppBaseName("other");
  EXPECT_EQ(div_GetAppFolderFileName(".MAC"),
            (tmp_.path() / "VORN" / "other" / "other.MAC").string());
}

TEST_F(AppFolder, OverrideIsUsedAsItStands) {
  div_SetAppBaseName("vornbase");
  const std::string dir = tmp_.File("nested/app");
  // An explicit folder is used without the VORN/<name> nesting, and it is created together with
  // its missing parents.
  div_SetAppFolder(dir);
  EXPECT_EQ(div_GetAppFolderFileName(".CNC"), dir + "/vornbase.CNC");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

// A file where the folder should be: reported once, and no file name at all rather than one
// in the current folder, where a stranger's file could be read or the user's overwritten.
TEST_F(AppFolder, UnusableFolderReportsOnceAndNamesNoFile) {
  RecorderFrontEnd rec;
  testsupport::WriteText(tmp_.File("plain"), "x");
  div_SetAppBaseName("vornbase");
  // Both a path that runs through a regular file and that file itself are unusable as a folder.
  for (const std::string& dir : {tmp_.File("plain/sub"), tmp_.File("plain")}) {
    rec.boxes.clear();
    div_SetAppFolder(dir);
    EXPECT_NE(div_AppFolderProblem().find("'" + dir + "'"), std::string::npos);
    EXPECT_EQ(div_GetAppFolder(), "");
    EXPECT_EQ(div_GetAppFolderFileName(".DEFAULT"), "");
    EXPECT_EQ(div_GetAppFolderFileName(".MAC"), "");
    ASSERT_EQ(rec.boxes.size(), 1u) << dir;
    // Exactly one box appears per failing folder, even though the folder and two file names were
    // requested.
    EXPECT_EQ(rec.boxes[0].text.rfind("AppFolder Error: ", 0), 0u) << rec.boxes[0].text;
    EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  }
  // The regular file standing where the folder should be is not replaced.
  EXPECT_EQ(testsupport::ReadText(tmp_.File("plain")), "x");
}

}  // namespace
