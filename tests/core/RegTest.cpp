/*
 * Checks the settings store. reg_Init loads entries from the app folder's .SETTINGS file and
 * returns a message when it cannot. reg_Get and reg_Set work on entries by case-insensitive key,
 * each entry holding separate string, double, int and bool slots. reg_Term writes the entries back
 * and returns true on failure. The file is a plain array of fixed-size REG_ENTRY records, so a
 * valid file's length is a whole multiple of the record size.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "core/FileIO.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "tests/support/TestSupport.h"

namespace {

// Pins the record layout: an 80-byte name, a 1024-byte string, then the double, the int and the
// bool. Any change here would move fields inside records already stored on disk.
static_assert(offsetof(REG_ENTRY, Name) == 0);
static_assert(offsetof(REG_ENTRY, String) == 80);
static_assert(offsetof(REG_ENTRY, Double) == 1104);
static_assert(offsetof(REG_ENTRY, Int) == 1112);
static_assert(offsetof(REG_ENTRY, Bool) == 1116);

class Settings : public ::testing::Test {
 protected:
  // The app folder points at a fresh temporary directory, so each test starts with no settings
  // file of its own.
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
    reg_Init();
  }
  void TearDown() override {
    reg_Init();  // leave no entries behind for other tests
    div_SetAppFolder("");
    div_SetAppBaseName("");
  }
  std::string File() const { return tmp_.File("vornbase.SETTINGS"); }
  testsupport::TempDir tmp_;
};

TEST_F(Settings, MissingFileGivesDefaultsAndGetsCreateNothing) {
  // A missing key returns the default given, without adding an entry. reg_Term therefore has
  // nothing to write and creates no file.
  EXPECT_EQ(reg_Get(regkey::PpExt, "NC"), "NC");
  EXPECT_EQ(reg_Get(regkey::Metric, false), false);
  EXPECT_EQ(reg_Get(regkey::UseTask, 8), 8);
  EXPECT_EQ(reg_Get(regkey::SimulationRes, 5.08), 5.08);
  EXPECT_TRUE(reg_Entries().empty());
  EXPECT_FALSE(reg_Term());
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(Settings, KeysIgnoreCaseAndSlotsAreIndependent) {
  reg_Set("Metric", true);
  reg_Set("METRIC", 42);
  reg_Set("metric", 2.5);
  reg_Set("mEtRiC", "text");
  ASSERT_EQ(reg_Entries().size(), 1u);
  EXPECT_STREQ(reg_Entries()[0].Name, "Metric");  // the first spelling names the entry
  EXPECT_TRUE(reg_Get("metric", false));
  EXPECT_EQ(reg_Get("Metric", 0), 42);
  EXPECT_EQ(reg_Get("METRIC", 0.0), 2.5);
  EXPECT_EQ(reg_Get("metric", std::string()), "text");
  reg_Set("metric", false);
  EXPECT_EQ(reg_Get("Metric", 0), 42);  // other slots untouched
  EXPECT_FALSE(reg_Get("Metric", true));
}

TEST_F(Settings, RoundTripKeepsOrderAndValues) {
  reg_Set(regkey::BaseDir, "/home/u/VORN/Sample Files");
  reg_Set(regkey::UseTask, 6);
  reg_Set(regkey::ScallopsU, 177.8);
  reg_Set(regkey::Robust, true);
  for (int i = 1; i <= regkey::FileCount; ++i) reg_Set(regkey::File(i), "");
  ASSERT_FALSE(reg_Term());
  // The file holds 4 named settings plus regkey::FileCount File entries, one whole REG_ENTRY each;
  // entries with empty strings still count.
  EXPECT_EQ(std::filesystem::file_size(File()), (4u + regkey::FileCount) * sizeof(REG_ENTRY));
  reg_Init();
  ASSERT_EQ(reg_Entries().size(), 4u + regkey::FileCount);
  EXPECT_STREQ(reg_Entries()[0].Name, "BaseDir");
  EXPECT_STREQ(reg_Entries()[4].Name, "File1");
  EXPECT_EQ(reg_Get("basedir", ""), "/home/u/VORN/Sample Files");
  EXPECT_EQ(reg_Get("usetask", 0), 6);
  // The lower-case keys find the entries written through the regkey constants, so lookup ignores
  // case for these names as well.
  EXPECT_EQ(reg_Get("scallops.u", 0.0), 177.8);
  EXPECT_TRUE(reg_Get("triangulation.robust", false));
  EXPECT_FALSE(reg_Get("basedir", true));  // a new entry's other slots are zero
}

// A damaged file (a partial trailing record) loads nothing, names itself and its fault, and
// is not replaced by the next write until the user agrees.
TEST_F(Settings, DamagedFileIsReportedAndKeptUntilReleased) {
  reg_Set("A", 1);
  reg_Set("B", 2);
  ASSERT_FALSE(reg_Term());
  auto bytes = testsupport::ReadBytes(File());
  // Appending 500 bytes, less than one record of over 1100 bytes, leaves a partial record at the
  // end of the file.
  bytes.resize(bytes.size() + 500, 0x55);
  testsupport::WriteBytes(File(), bytes);
  const std::string message = reg_Init();
  EXPECT_NE(message.find(File()), std::string::npos) << message;
  EXPECT_NE(message.find("not a whole number"), std::string::npos) << message;
  EXPECT_TRUE(reg_Entries().empty());
  reg_Set("C", 3);
  // While the damaged file is held, reg_Term returns true and leaves the file as it was. After
  // div_ReleaseFile the next write replaces it with the single entry C.
  EXPECT_TRUE(reg_Term());
  EXPECT_EQ(testsupport::ReadBytes(File()), bytes);
  div_ReleaseFile(File());
  ASSERT_FALSE(reg_Term());
  EXPECT_EQ(std::filesystem::file_size(File()), sizeof(REG_ENTRY));
}

TEST_F(Settings, EmptyListLeavesAnExistingFileUntouched) {
  testsupport::WriteText(File(), "not a settings file");
  reg_Init();  // one partial record: nothing loaded
  EXPECT_TRUE(reg_Entries().empty());
  // Nothing was loaded and nothing was set, so reg_Term writes nothing and the foreign file
  // survives.
  EXPECT_FALSE(reg_Term());
  EXPECT_EQ(testsupport::ReadText(File()), "not a settings file");
}

TEST_F(Settings, LongKeysAndValuesAreCutToTheirFields) {
  const std::string longKey(100, 'k');
  const std::string longValue(2000, 'v');
  reg_Set(longKey, longValue);
  // The name keeps 79 characters plus its terminator, the string 1023. Both the full 100-character
  // key and its 79-character prefix find the entry.
  EXPECT_EQ(std::strlen(reg_Entries()[0].Name), 79u);
  EXPECT_EQ(reg_Get(longKey, ""), std::string(1023, 'v'));
  EXPECT_EQ(reg_Get(longKey.substr(0, 79), ""), std::string(1023, 'v'));
}

TEST_F(Settings, UnterminatedFileFieldsStayInsideTheirSlots) {
  REG_ENTRY e;
  // Every byte is 'x', so neither the name nor the string has a terminator. Loading still yields a
  // 79-character name and a 1023-character string.
  std::memset(&e, 'x', sizeof e);
  std::vector<unsigned char> bytes(sizeof e);
  std::memcpy(bytes.data(), &e, sizeof e);
  testsupport::WriteBytes(File(), bytes);
  reg_Init();
  ASSERT_EQ(reg_Entries().size(), 1u);
  EXPECT_EQ(reg_Get(std::string(79, 'x'), "").size(), 1023u);
}

TEST(SettingsKeys, GeneratedNamesAndDefaults) {
  // Custom colours are lettered from A by index, so 0 to 15 give A to P.
  EXPECT_EQ(regkey::CustomColor(0), "CustomColorA");
  EXPECT_EQ(regkey::CustomColor(15), "CustomColorP");
  EXPECT_EQ(regkey::CustomColorDefault(2), "ColorC=808022");
  EXPECT_EQ(regkey::File(25), "File25");
  EXPECT_GE(reg_DefaultUseTask(), 2);
}

}  // namespace
